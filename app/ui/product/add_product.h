#pragma once

#include "model/product_model.h"
#include "provider/provider.h"
#include "ui/shell/overlay.h"
#include "ui/shell/side_bar_widget.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace tq {

struct AppContext;
class DropDown;
class FormField;
class MainFrame;
class PicturePicker;
class ChoicePopUp;
class SerialNumberBox;

namespace productform {
class ChoiceSlot;
}

// The page that adds a product to the catalogue: its category with the variations the category
// asks for, brand, code, stock, unit, prices, maker, serial numbers and picture. Opened from
// the product list and from the sale and purchase screens; it closes back to its opener once
// the store holds the product.
class AddProduct final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddProduct)

public:
    // The key lists hold the duplicate keys of every product delivered; `entry` is the sidebar
    // entry of the opener.
    AddProduct(AppContext& app, QStringList productNameList, QStringList productCodeList,
               SideBarEntry entry, QWidget* parent = nullptr);
    ~AddProduct() override;

    FormField* nameField() const { return m_name; }
    DropDown* categoryDropDown() const { return m_category; }
    FormField* sizeField() const { return m_size; }
    FormField* colorField() const { return m_color; }
    FormField* weightField() const { return m_weight; }
    FormField* capacityField() const { return m_capacity; }
    FormField* typeField() const { return m_type; }
    FormField* warrantyField() const { return m_warranty; }
    DropDown* warrantyUnitDropDown() const { return m_warrantyUnit; }
    DropDown* brandDropDown() const { return m_brand; }
    FormField* codeField() const { return m_code; }
    FormField* stockField() const { return m_stock; }
    DropDown* unitDropDown() const { return m_unit; }
    FormField* purchasePriceField() const { return m_purchase; }
    FormField* salePriceField() const { return m_sale; }
    FormField* dealerPriceField() const { return m_dealer; }
    FormField* wholeSalePriceField() const { return m_wholeSale; }
    FormField* manufacturerField() const { return m_manufacturer; }
    QCheckBox* serialSwitch() const { return m_serialSwitch; }
    SerialNumberBox* serialBox() const { return m_serials; }
    PicturePicker* picturePicker() const { return m_picture; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The places of the category, brand and unit drop-downs, which show their list's load.
    productform::ChoiceSlot* categorySlot() const { return m_categorySlot; }
    productform::ChoiceSlot* brandSlot() const { return m_brandSlot; }
    productform::ChoiceSlot* unitSlot() const { return m_unitSlot; }

    // The timer of the reloads of an empty category list; tests give a clock of their own.
    void setReloadTimer(Overlay::Timer timer);

    // Chooses a category and shows the variation fields that its last stored record asks for.
    void chooseCategory(const QString& name);
    // The product the form holds, as it would be stored.
    ProductModel product() const;
    // The pop-ups of the "+" beside the category, brand and unit, made on first use and kept,
    // so that what was typed in the unit pop-up before a tap outside shows again.
    ChoicePopUp* showUnitPopUp();
    ChoicePopUp* showBrandPopUp();
    ChoicePopUp* addCategoryShowPopUp();
    // What "Enregistrer" runs: true once the store holds the product.
    QCoro::Task<bool> save();

Q_SIGNALS:
    void finished(bool saved);

private:
    void setVariations(bool size, bool color, bool weight, bool capacity, bool type, bool warranty);
    void layOutVariations();
    void refreshChoices();
    void onCategoriesChanged();
    void setNameValidator();
    void setCodeValidator();
    ChoicePopUp* popUp(ChoicePopUp*& popUp, int kind);
    void closeForm(bool saved);
    void onSaveClicked();

    AppContext& m_app;
    QStringList m_nameKeys;
    QStringList m_codeKeys;
    ProviderWatch m_categoryWatch;
    ProviderWatch m_brandWatch;
    ProviderWatch m_unitWatch;
    bool m_saving = false;
    bool m_closed = false;
    int m_emptyCategoryReloads = 0;
    MainFrame* m_frame = nullptr;
    QGridLayout* m_variationGrid = nullptr;
    FormField* m_name;
    DropDown* m_category;
    FormField* m_size;
    FormField* m_color;
    FormField* m_weight;
    FormField* m_capacity;
    FormField* m_type;
    FormField* m_warranty;
    DropDown* m_warrantyUnit;
    QWidget* m_warrantyRow;
    DropDown* m_brand;
    FormField* m_code;
    FormField* m_stock;
    DropDown* m_unit;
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
    ChoicePopUp* m_unitPopUp = nullptr;
    ChoicePopUp* m_brandPopUp = nullptr;
    ChoicePopUp* m_categoryPopUp = nullptr;
    productform::ChoiceSlot* m_categorySlot;
    productform::ChoiceSlot* m_brandSlot;
    productform::ChoiceSlot* m_unitSlot;
    Overlay::Timer m_reloadTimer;
};

} // namespace tq
