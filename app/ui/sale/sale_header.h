#pragma once

#include <QDate>
#include <QFont>
#include <QIcon>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

class QColor;
class QObject;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class QWidget;

namespace tq {
class ElidedLabel;
class LiveCollections;
template <typename T> class LiveSource;
class PersonalInformationModel;
class Overlay;
class ProductModel;
template <typename T> struct RecordList;
template <typename T> class Provider;
} // namespace tq

namespace tq::saleheader {

// The parts of the header rows that the sale and sale edit screens share.

void setColour(QWidget* widget, const QColor& colour);
QLabel* label(const QString& text, int size, QFont::Weight weight = QFont::Normal);
// A white rounded card holding `inner` in one row; `stretchOf` takes the room left.
QFrame* card(std::initializer_list<QWidget*> inner, int stretchOf = -1);
QPushButton* cardButton(const QString& text, const QIcon& icon = {});
// The calculator's card: "Calculatrice:" and the icon that opens it over `owner`.
QFrame* calculatorCard(QWidget* owner);
// The company name's label of the welcome card, cut to one line.
ElidedLabel* welcomeLabel();
// The layout of a header row: its cards side by side, 10 apart.
QHBoxLayout* rowLayout(QWidget* row);
// The screen's page, at least 1080 wide, in a scroll area named `name`; `rows` is its column.
QScrollArea* screenPage(const QString& name, QVBoxLayout*& rows);
// The row of the cart panel (540 wide), the category panel and the grid, which takes the rest.
QHBoxLayout* mainRow(QWidget* cartPanel, QWidget* categoryPanel, QWidget* grid);

// The two header rows of an edit screen, built from the stored record: the stored date (its
// calendar opens but changes nothing), "Échéance précédente:" with the stored due without
// "XOF ", the calculator, the dashboard card (`dashboard` its text), the welcome card; then
// the party as plain text, "Facture:" with "#" and the stored number, the code field
// (without "+") and the stored party type as plain text.
struct EditRows {
    QWidget* header = nullptr;
    QWidget* second = nullptr;
    QLabel* due = nullptr;
    ElidedLabel* welcome = nullptr;
    QLabel* party = nullptr;
    QLabel* invoice = nullptr;
    QLineEdit* code = nullptr;
    QLabel* type = nullptr;
    QPushButton* dashboard = nullptr;
};
struct EditRecord {
    QString date;
    QString due;
    QString party;
    QString invoiceNumber;
    QString type;
};
EditRows editRows(QWidget* owner, const EditRecord& record, const QString& dashboard);

// A screen that waits for the shop profile: `stack` shows `loading` while it is read and the
// screen is not built yet, `failure` with the read's error when it failed. The profile once
// it is there, for the caller to build and show its content.
const PersonalInformationModel* followProfile(const Provider<PersonalInformationModel>& provider,
                                              QStackedLayout* stack, QWidget* loading,
                                              QLabel* failure, bool built);

// The product with the store key `key`, null when the catalogue is not there or lacks it.
const ProductModel* productWithKey(const Provider<RecordList<ProductModel>>& products,
                                   const QString& key);
// Enter in the code field: the first product whose code is the field's text, the field then
// emptied and focused; null, with the overlay's message, when there is none ("Aucun produit
// trouvé" for an empty catalogue, which keeps the text, "Pas trouvé"). While the catalogue is
// read the text stays, so Enter can be pressed again.
const ProductModel* submitCode(QLineEdit* field, const Provider<RecordList<ProductModel>>& products,
                               Overlay& overlay);

// The code field: hint "Nom ou Code ou Catégorie", the barcode icon, a clear button.
QLineEdit* codeField();
// Runs `filter` after the code field's text changes, once the key events already queued are
// handled: a scanner sends a whole code and Enter at once, and the grid is then filtered once,
// on what the field holds by then, not at each digit.
void onCodeTyped(QLineEdit* field, QObject* context, std::function<void()> filter);
// The calendar of the date card (1 August 2015 to 1 January 2101) on `shown`; `picked` is
// given the day chosen by a click, Enter or a double click.
void pickDate(QWidget* parent, QDate shown, std::function<void(QDate)> picked);

// The invoice counter `counterKey` of the shop's profile followed live, `changed` told (in
// `context`) of every change: the "Facture: #N" card shows the number the next document takes.
std::shared_ptr<LiveSource<QJsonValue>> followCounter(LiveCollections& live,
                                                      const QString& counterKey, QObject* context,
                                                      std::function<void()> changed);
// The counter's number as followed, else `stored` (the profile's, until the stream has it).
qint64 counterNumber(const LiveSource<QJsonValue>* counter, qint64 stored);

} // namespace tq::saleheader
