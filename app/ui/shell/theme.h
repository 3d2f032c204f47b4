#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

namespace tq::theme {

// The look of the whole program lives here: colours, fonts, icon glyphs and the style sheet.
// Screens never hard-code a colour or a code point.

// Glyph names are known to the meta-object system, for messages and for walking every glyph.
Q_NAMESPACE

// Colours.
QColor page();             // the light grey-blue page behind the cards
QColor card();             // white
QColor sidebar();          // the dark navigation panel
QColor sidebarHighlight(); // the light-blue background of the open entry; translucent, so the
                           // white title stays readable on it
QColor primary();          // the blue of buttons and chips
QColor success();          // green
QColor danger();           // red
QColor warning();          // orange
QColor textDark();         // titles and body text on white
QColor textMuted();        // hints, secondary text
QColor border();           // thin borders and dividers
QColor grey();             // the grey of neutral buttons ("Se connecter", "RETOUR")
// Fills `widget`'s background with `colour`, through its palette: no style sheet to dress it.
void paintBackground(QWidget* widget, const QColor& colour);

// Font families as QFontDatabase names them once loaded.
QString manrope();
QString poppins();
QString jost();
// `family` at `pixelSize`, with `weight` (QFont::Bold = 700).
QFont font(const QString& family, int pixelSize, QFont::Weight weight = QFont::Normal);
// The base text style: "Manrope" at the application's default size; screens copy it with
// their own size and weight.
QFont kTextStyle();
// The system's fixed-pitch font at `pixelSize`, for commands and paths a user copies: each
// character drawn apart, so "--" stays two dashes.
QFont monospace(int pixelSize);

// Icons drawn from the icon fonts (Feather, Material Design Icons, Font Awesome).
enum class Glyph {
    Dashboard,
    PointOfSale,
    Purchase,
    Product,
    Supplier,
    Customer,
    SaleList,
    PurchaseList,
    Due,
    Ledger,
    LossProfit,
    Expense,
    Income,
    DailyTransaction,
    Reports,
    UserRole,
    ChevronRight,
    Search,
    Profile,
    SignOut,
    Close,
    Delete,
    Edit,
    Add,
    View,
    Calculator,
    Picture,
    Calendar,
    Print,
    Pdf,
    Excel,
    Csv,
    Copy,
    Menu,
    MoreVertical,
    Upload,
    Barcode,
};
Q_ENUM_NS(Glyph)
// The glyph as an icon of `pixelSize` square in `colour`, sharp on high-density screens too.
QIcon icon(Glyph glyph, const QColor& colour, int pixelSize = 18);
// The glyph's character and font, for a label that draws it as text. Where icon() draws a
// Feather picture, this is the same sign from an icon font.
QString glyphText(Glyph glyph);
QFont glyphFont(Glyph glyph, int pixelSize);

// The resource paths of the program's own pictures.
QString logoPicture();        // ":/images/quillmark_logo.png"
QString markPicture();        // ":/images/quillmark.png"
QString emptyPicture();       // ":/images/empty_screen.png"
QString placeholderPicture(); // shown where a picture cannot be loaded

// `colour` as a style sheet value, its alpha kept: "rgba(r, g, b, a)".
QString rgba(const QColor& colour);

// The application's colours as a palette: page, cards, text, selection.
QPalette palette();

// The global style sheet. It never sets a font or a plain label colour, so a widget's own
// setFont() and palette keep working. Hooks that screens set before the widget is shown:
//   QFrame with property card=true        white card, rounded corners, thin border
//   QFrame with property sidebar=true     the dark panel; its labels are white
//   QPushButton with property primary=true  blue filled button; chip=true: a small blue pill
//   QLabel with property muted=true       secondary text
QString styleSheet();

// Loads the fonts, sets the style, palette, application font ("Manrope"), the US English
// locale and the style sheet. Call once, after the QApplication exists.
void install(QApplication& app);

} // namespace tq::theme
