#pragma once

#include "model/product_model.h"
#include "repository/product_repo.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QPushButton;

namespace tq {

struct AppContext;
class DropDown;
class FormField;
class MainFrame;
class PicturePicker;
class SerialNumberBox;

// The page that changes a stored product: its name, variations, warranty, prices, maker and
// serial numbers. It works on its own copy of the record, so "Annuler" leaves the list as it
// was, and it writes only what the user changed, never the stock.
class EditProduct final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditProduct)

public:
    // `productNameList`: the duplicate keys of the names of the other products.
    EditProduct(AppContext& app, ProductModel product, QStringList productNameList,
                QWidget* parent = nullptr);
    ~EditProduct() override;

    FormField* nameField() const { return m_name; }
    FormField* categoryField() const { return m_category; }
    FormField* sizeField() const { return m_size; }
    FormField* colorField() const { return m_color; }
    FormField* weightField() const { return m_weight; }
    FormField* capacityField() const { return m_capacity; }
    FormField* typeField() const { return m_type; }
    FormField* warrantyField() const { return m_warranty; }
    DropDown* warrantyUnitDropDown() const { return m_warrantyUnit; }
    FormField* brandField() const { return m_brand; }
    FormField* codeField() const { return m_code; }
    FormField* stockField() const { return m_stock; }
    FormField* unitField() const { return m_unit; }
    FormField* purchasePriceField() const { return m_purchase; }
    FormField* salePriceField() const { return m_sale; }
    FormField* dealerPriceField() const { return m_dealer; }
    FormField* wholeSalePriceField() const { return m_wholeSale; }
    FormField* manufacturerField() const { return m_manufacturer; }
    QCheckBox* serialSwitch() const { return m_serialSwitch; }
    SerialNumberBox* serialBox() const { return m_serials; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    // What the form would write: the keys whose value the user changed and the serial numbers
    // added and taken out.
    ProductEdit edit() const;
    // What "Mettre à jour" runs: true once the store holds the change.
    QCoro::Task<bool> save();

private:
    void setNameValidator();
    void onSaveClicked();
    void cancel();

    AppContext& m_app;
    const ProductModel m_product;
    QStringList m_nameKeys;
    bool m_saving = false;
    MainFrame* m_frame = nullptr;
    FormField* m_name;
    FormField* m_category;
    FormField* m_size;
    FormField* m_color;
    FormField* m_weight;
    FormField* m_capacity;
    FormField* m_type;
    FormField* m_warranty;
    DropDown* m_warrantyUnit;
    QWidget* m_warrantyRow;
    FormField* m_brand;
    FormField* m_code;
    FormField* m_stock;
    FormField* m_unit;
    FormField* m_purchase;
    FormField* m_sale;
    FormField* m_dealer;
    FormField* m_wholeSale;
    FormField* m_manufacturer;
    QCheckBox* m_serialSwitch;
    SerialNumberBox* m_serials;
    PicturePicker* m_picture;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

} // namespace tq
