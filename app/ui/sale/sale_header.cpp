/*
 * Builds the header rows and page frame of the sale screens from small widget functions, and links
 * them to the shop's data. Labels, cards and buttons are combined by editRows into two rows, while
 * screenPage and mainRow lay out what surrounds them. Typed text takes two paths: onCodeTyped
 * delays the filtering of the grid, and submitCode looks for an exact product code. Products and
 * profiles are returned as pointers into the provider's own data, so callers should use them at
 * once and not keep them across an update. State that must outlive a call, such as a picked day,
 * sits in shared pointers held by the signal handlers.
 */
#include "ui/sale/sale_header.h"

#include "model/personal_information_model.h"
#include "model/product_model.h"
#include "model/record_json.h"
#include "provider/provider.h"
#include "repository/live_collections.h"
#include "repository/collection_read.h"
#include "ui/shell/calc_button.h"
#include "ui/shell/overlay.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace tq::saleheader {

namespace {

// Shared by card and cardButton, so that frames and buttons line up in a row.
constexpr int kRowHeight = 44;
constexpr int kMinimumWidth = 1080;
constexpr int kCartWidth = 540;

} // namespace

void setColour(QWidget* widget, const QColor& colour)
{
    // Changes a copy of the palette, which takes effect only through setPalette; WindowText is the
    // role a label draws its text in.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QLabel* label(const QString& text, int size, QFont::Weight weight)
{
    auto* result = plaintext::label(text);
    result->setFont(theme::font(theme::manrope(), size, weight));
    return result;
}

QFrame* card(std::initializer_list<QWidget*> inner, int stretchOf)
{
    auto* frame = new QFrame;
    frame->setProperty("card", true);
    frame->setMinimumHeight(kRowHeight);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(8);
    // Counts the widgets to find the one that stretches: with stretchOf 0 the first gets 1 and the
    // others 0, and the default -1 matches none.
    int i = 0;
    for (QWidget* widget : inner)
        layout->addWidget(widget, i++ == stretchOf ? 1 : 0);
    return frame;
}

QPushButton* cardButton(const QString& text, const QIcon& icon)
{
    auto* button = new QPushButton(icon, text);
    button->setProperty("card", true);
    button->setMinimumHeight(kRowHeight);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::font(theme::manrope(), 14, QFont::DemiBold));
    // A click leaves the keyboard focus where it was, for example in the code field, so typing can
    // go on there.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QFrame* calculatorCard(QWidget* owner)
{
    QPushButton* calculator =
        cardButton(QString(), theme::icon(theme::Glyph::Calculator, theme::primary(), 20));
    calculator->setObjectName(u"calculatorCard"_s);
    calculator->setToolTip(u"Calculatrice"_s);
    // With owner as context the connection ends when owner is destroyed, so the captured pointer
    // is not used after that.
    QObject::connect(calculator, &QPushButton::clicked, owner, [owner] { showCalculator(owner); });
    return card({label(u"Calculatrice:"_s, 14), calculator});
}

ElidedLabel* welcomeLabel()
{
    auto* welcome = new ElidedLabel;
    welcome->setFont(theme::font(theme::manrope(), 15, QFont::Bold));
    welcome->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    welcome->setObjectName(u"welcome"_s);
    welcome->setMinimumWidth(120);
    return welcome;
}

// Hands back two things: the scroll area, which owns the page, and through rows the page's layout
// for the caller to fill.
QScrollArea* screenPage(const QString& name, QVBoxLayout*& rows)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    // The page follows the view's width but not below its minimum; in a narrower view it scrolls
    // sideways instead of squeezing the cards.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    page->setMinimumWidth(kMinimumWidth);
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, theme::page());
    page->setPalette(palette);
    rows = new QVBoxLayout(page);
    rows->setContentsMargins(16, 14, 16, 14);
    rows->setSpacing(12);
    scroll->setWidget(page);
    return scroll;
}

namespace {

QLabel* plainCardText(const QString& text, const QString& objectName)
{
    QLabel* shown = label(text, 15, QFont::DemiBold);
    shown->setObjectName(objectName);
    return shown;
}

} // namespace

QHBoxLayout* rowLayout(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    return layout;
}

// Touches the stack only while there is no profile; showing the content is left to the caller. An
// error that comes while a profile is still held does not bring up the failure page.
const PersonalInformationModel* followProfile(const Provider<PersonalInformationModel>& provider,
                                              QStackedLayout* stack, QWidget* loading,
                                              QLabel* failure, bool built)
{
    const PersonalInformationModel* profile = provider.data();
    if (profile == nullptr) {
        if (provider.state() == ProviderBase::State::Error) {
            failure->setText(provider.error().message);
            stack->setCurrentWidget(failure);
        } else if (!built) {
            // Once the screen is built, a new wait for the profile does not cover it with the
            // loading page.
            stack->setCurrentWidget(loading);
        }
    }
    return profile;
}

// The two rows are created without a parent, so the caller has to place them; the other pointers
// refer to widgets inside them.
EditRows editRows(QWidget* owner, const EditRecord& record, const QString& dashboard)
{
    EditRows rows;
    rows.header = new QWidget;
    QHBoxLayout* first = rowLayout(rows.header);
    // Ten characters are the length of a yyyy-MM-dd day, so a time after it is dropped; a shorter
    // text is shown whole.
    QPushButton* date =
        cardButton(record.date.left(10), theme::icon(theme::Glyph::Calendar, theme::primary()));
    date->setObjectName(u"dateCard"_s);
    // The day picked changes nothing: the record keeps its own date.
    auto picked = std::make_shared<QDate>(QDate::currentDate());
    // The day is shared between this handler and the dialog's callback, so it outlives editRows.
    // The calendar first opens on today, later on the day last picked, and the card's text stays
    // as it is.
    QObject::connect(date, &QPushButton::clicked, owner, [owner, picked] {
        pickDate(owner, *picked, [picked](QDate day) { *picked = day; });
    });
    first->addWidget(date);
    rows.due = label(record.due, 15, QFont::Bold);
    rows.due->setObjectName(u"dueCard"_s);
    setColour(rows.due, theme::danger());
    first->addWidget(card({label(u"Échéance précédente:"_s, 14), rows.due}));
    first->addWidget(calculatorCard(owner));
    rows.dashboard = cardButton(dashboard, theme::icon(theme::Glyph::Dashboard, theme::primary()));
    rows.dashboard->setObjectName(u"dashboardCard"_s);
    first->addWidget(rows.dashboard);
    rows.welcome = welcomeLabel();
    // The only card of this row with a stretch, so it takes the width the others leave.
    first->addWidget(card({rows.welcome}, 0), 1);

    rows.second = new QWidget;
    QHBoxLayout* second = rowLayout(rows.second);
    rows.party = plainCardText(record.party, u"customerCard"_s);
    rows.party->setMinimumWidth(200);
    // The party's 3 and the code field's 4 share the spare width: of 700 pixels, about 300 and
    // 400.
    second->addWidget(card({rows.party}, 0), 3);
    rows.invoice = label(u"#"_s + record.invoiceNumber, 15, QFont::Bold);
    rows.invoice->setObjectName(u"invoiceCard"_s);
    setColour(rows.invoice, theme::primary());
    second->addWidget(card({label(u"Facture:"_s, 14), rows.invoice}));
    // No handler is connected here; the caller reaches the field through rows.code.
    rows.code = codeField();
    second->addWidget(card({rows.code}, 0), 4);
    rows.type = plainCardText(record.type, u"typeCard"_s);
    rows.type->setMinimumWidth(120);
    second->addWidget(card({rows.type}, 0));
    return rows;
}

// The layout has no parent yet, so it must be added to another one, such as the rows of
// screenPage, which then places the three widgets.
QHBoxLayout* mainRow(QWidget* cartPanel, QWidget* categoryPanel, QWidget* grid)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    // On a screenPage 1080 wide, 32 of margins, 540 of cart and 24 of spacing leave 484 for the
    // categories and the grid; further width goes to the grid.
    cartPanel->setFixedWidth(kCartWidth);
    row->addWidget(cartPanel);
    row->addWidget(categoryPanel);
    row->addWidget(grid, 1);
    return row;
}

const ProductModel* productWithKey(const Provider<RecordList<ProductModel>>& products,
                                   const QString& key)
{
    const RecordList<ProductModel>* list = products.data();
    if (list == nullptr)
        return nullptr;
    for (const ProductModel& product : list->records) {
        if (product.storeKey == key)
            return &product;
    }
    return nullptr;
}

const ProductModel* submitCode(QLineEdit* field, const Provider<RecordList<ProductModel>>& products,
                               Overlay& overlay)
{
    const QString typed = field->text();
    if (typed.isEmpty())
        return nullptr;
    const RecordList<ProductModel>* list = products.data();
    if (list == nullptr) {
        // Without a catalogue the text is kept, and a message appears only if reading it failed.
        if (products.state() == ProviderBase::State::Error)
            overlay.showError(products.error().message);
        return nullptr;
    }
    if (list->records.isEmpty()) {
        overlay.showError(u"Aucun produit trouvé"_s);
        return nullptr;
    }
    // Compares the whole text as typed, without trimming or ignoring case, so "a1" does not find
    // "A1".
    const auto found =
        std::find_if(list->records.cbegin(), list->records.cend(),
                     [&typed](const ProductModel& p) { return p.productCode == typed; });
    // Emptied on a miss too: otherwise a scan of 34 after a failed 12 would read 1234. Clearing
    // also emits textChanged, so a filter connected through onCodeTyped runs again on the empty
    // field.
    field->clear();
    field->setFocus();
    if (found == list->records.cend()) {
        overlay.showError(u"Pas trouvé"_s);
        return nullptr;
    }
    return &*found;
}

QLineEdit* codeField()
{
    auto* code = new QLineEdit;
    code->setObjectName(u"codeField"_s);
    code->setPlaceholderText(u"Nom ou Code ou Catégorie"_s);
    code->addAction(theme::icon(theme::Glyph::Barcode, theme::textMuted()),
                    QLineEdit::LeadingPosition);
    code->setMinimumHeight(34);
    code->setClearButtonEnabled(true);
    return code;
}

void onCodeTyped(QLineEdit* field, QObject* context, std::function<void()> filter)
{
    // Shared by all calls of the handler; true while a filter run is waiting, so 13 quick changes
    // queue one run.
    auto queued = std::make_shared<bool>(false);
    QObject::connect(field, &QLineEdit::textChanged, context, [context, queued, filter] {
        if (*queued)
            return;
        *queued = true;
        // A queued call waits for the event loop, and is dropped if context is destroyed first.
        QMetaObject::invokeMethod(
            context,
            [queued, filter] {
                *queued = false;
                // The flag is reset before this call, so a text change made while filter runs
                // queues another run instead of being lost.
                filter();
            },
            Qt::QueuedConnection);
    });
}

void pickDate(QWidget* parent, QDate shown, std::function<void(QDate)> picked)
{
    auto* dialog = new QDialog(parent);
    // Nobody keeps the dialog, so it deletes itself once it is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Date"_s);
    auto* layout = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget;
    calendar->setMinimumDate(QDate(2015, 8, 1));
    calendar->setMaximumDate(QDate(2101, 1, 1));
    calendar->setSelectedDate(shown);
    layout->addWidget(calendar);
    const auto pick = [dialog, picked = std::move(picked)](QDate day) {
        picked(day);
        dialog->accept();
    };
    // A click picks the day, as Enter or a double click does.
    QObject::connect(calendar, &QCalendarWidget::clicked, dialog, pick);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, pick);
    // Returns at once, without waiting for a choice: picked runs later, so it must not refer to
    // locals of the caller. Closing the dialog without a choice does not call it.
    dialog->open();
}

// The connection does not keep the source alive, so the caller should hold the returned pointer as
// long as it wants changes. changed gets no value; it can read the number through counterNumber.
std::shared_ptr<LiveSource<QJsonValue>> followCounter(LiveCollections& live,
                                                      const QString& counterKey, QObject* context,
                                                      std::function<void()> changed)
{
    std::shared_ptr<LiveSource<QJsonValue>> counter =
        live.value({u"Personal Information"_s, counterKey}, u"le numéro de facture"_s);
    QObject::connect(counter.get(), &LiveSourceBase::updated, context,
                     [changed](const QStringList&) { changed(); });
    return counter;
}

qint64 counterNumber(const LiveSource<QJsonValue>* counter, qint64 stored)
{
    const QJsonValue* value = counter != nullptr ? counter->value() : nullptr;
    // Covers a null source, a value not there yet and one that is no whole number; toInteger()
    // alone would turn text into 0.
    if (value == nullptr || !recordjson::isWholeNumber(*value))
        return stored;
    return value->toInteger();
}

} // namespace tq::saleheader
