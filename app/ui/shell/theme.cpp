/*
 * Gives the program its colours, fonts, icons and style sheet, and applies them to the application
 * in install(). An icon request goes from icon() to glyphPixmap(), which looks in QPixmapCache
 * first and otherwise draws the Feather picture or, failing that, the sign of an icon font.
 * formOf() is the table behind both ways and behind glyphText() and glyphFont(), so a character
 * and its font stay in step. Font names live in one shared structure, filled by the first call to
 * families(). A QGuiApplication must exist by then, because fonts and pixmaps depend on it.
 */
#include "ui/shell/theme.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QSvgRenderer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace tq::theme {

namespace {

// Tells which icon font a code point belongs to. The number alone is not enough: glyphFont() turns
// this value into the family that glyphText() must be drawn in.
enum class Face { Mdi, Awesome };

// How a glyph is drawn: a Feather picture when it has one, and always a sign of an icon font.
struct GlyphForm {
    const char* feather; // name of the Feather SVG, or null
    Face face;
    char32_t codePoint;
};

// The switch has no default label, so a compiler that checks switches over enums can point out a
// Glyph added without a case here.
GlyphForm formOf(Glyph glyph)
{
    switch (glyph) {
    case Glyph::Dashboard:
        return {"grid", Face::Mdi, 0xF0A1D};
    case Glyph::PointOfSale:
        return {nullptr, Face::Mdi, 0xF0D92};
    case Glyph::Purchase:
        return {"shopping-cart", Face::Mdi, 0xF0111};
    case Glyph::Product:
        return {"package", Face::Mdi, 0xF03D7};
    case Glyph::Supplier:
        return {"truck", Face::Mdi, 0xF129D};
    case Glyph::Customer:
        return {"users", Face::Mdi, 0xF0B58};
    case Glyph::SaleList:
        return {"file-text", Face::Mdi, 0xF10D5};
    case Glyph::PurchaseList:
        return {"clipboard", Face::Mdi, 0xF0A38};
    case Glyph::Due:
        return {"credit-card", Face::Mdi, 0xF1A91};
    case Glyph::Ledger:
        return {"book-open", Face::Mdi, 0xF14F7};
    case Glyph::LossProfit:
        return {"trending-up", Face::Mdi, 0xF012A};
    case Glyph::Expense:
        return {nullptr, Face::Mdi, 0xF1260};
    case Glyph::Income:
        return {nullptr, Face::Mdi, 0xF1261};
    case Glyph::DailyTransaction:
        return {"repeat", Face::Mdi, 0xF04E1};
    case Glyph::Reports:
        return {"bar-chart-2", Face::Mdi, 0xF0128};
    case Glyph::UserRole:
        return {"user-check", Face::Mdi, 0xF0BE4};
    case Glyph::ChevronRight:
        return {"chevron-right", Face::Mdi, 0xF0142};
    case Glyph::Search:
        return {"search", Face::Mdi, 0xF0349};
    case Glyph::Profile:
        return {"user", Face::Mdi, 0xF0013};
    case Glyph::SignOut:
        return {"log-out", Face::Mdi, 0xF0343};
    case Glyph::Close:
        return {"x", Face::Mdi, 0xF0156};
    case Glyph::Delete:
        return {"trash-2", Face::Mdi, 0xF09E7};
    case Glyph::Edit:
        return {"edit", Face::Mdi, 0xF0CB6};
    case Glyph::Add:
        return {"plus", Face::Mdi, 0xF0415};
    case Glyph::View:
        return {"eye", Face::Mdi, 0xF06D0};
    case Glyph::Calculator:
        return {nullptr, Face::Awesome, 0xF1EC};
    case Glyph::Picture:
        return {"image", Face::Mdi, 0xF0976};
    case Glyph::Calendar:
        return {"calendar", Face::Mdi, 0xF0E18};
    case Glyph::Print:
        return {"printer", Face::Awesome, 0xF02F};
    case Glyph::Pdf:
        return {nullptr, Face::Awesome, 0xF1C1};
    case Glyph::Excel:
        return {nullptr, Face::Awesome, 0xF1C3};
    case Glyph::Csv:
        return {nullptr, Face::Mdi, 0xF0EA5};
    case Glyph::Copy:
        return {"copy", Face::Awesome, 0xF0C5};
    case Glyph::Menu:
        return {"menu", Face::Mdi, 0xF035C};
    case Glyph::MoreVertical:
        return {nullptr, Face::Mdi, 0xF01D9};
    case Glyph::Upload:
        return {nullptr, Face::Mdi, 0xF0552};
    case Glyph::Barcode:
        return {nullptr, Face::Mdi, 0xF0071};
    }
    // Reached only by a value outside the enum, such as a cast integer. It yields the font sign of
    // Glyph::Close, so callers still get something to draw.
    return {nullptr, Face::Mdi, 0xF0156};
}

struct Families {
    QString manrope;
    QString poppins;
    QString jost;
    QString mdi;
    QString awesome;
};

// Loads every file of one family and answers the name QFontDatabase gives the first one;
// `fallback` keeps text readable should a file be missing from the resources.
QString loadFamily(const QStringList& files, const QString& fallback)
{
    QString family;
    for (const QString& file : files) {
        const int id = QFontDatabase::addApplicationFont(u":/fonts/"_s + file);
        // addApplicationFont() answers -1 for a file it cannot load. The file is logged and
        // skipped, so one missing weight does not cost the family its others.
        if (id < 0) {
            qWarning("theme: font %s could not be loaded", qPrintable(file));
            continue;
        }
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        // Only the first name found is kept, yet the loop runs on: the remaining files are loaded
        // to register their weights, not for their names.
        if (family.isEmpty() && !names.isEmpty())
            family = names.first();
    }
    return family.isEmpty() ? fallback : family;
}

// Loaded on first use, so that icons and fonts work before install() too (tests, tools).
const Families& families()
{
    // A function-local static is filled once, even if two threads arrive together, and the
    // reference handed out stays valid until the program ends. A font that failed to load is not
    // tried again.
    static const Families loaded = [] {
        Families f;
        f.manrope = loadFamily({u"Manrope-Regular.ttf"_s, u"Manrope-Medium.ttf"_s,
                                u"Manrope-SemiBold.ttf"_s, u"Manrope-Bold.ttf"_s,
                                u"Manrope-ExtraBold.ttf"_s},
                               u"Manrope"_s);
        f.poppins = loadFamily({u"Poppins-Regular.ttf"_s, u"Poppins-Medium.ttf"_s,
                                u"Poppins-SemiBold.ttf"_s, u"Poppins-Bold.ttf"_s},
                               u"Poppins"_s);
        f.jost = loadFamily({u"Jost-Regular.ttf"_s, u"Jost-Medium.ttf"_s, u"Jost-SemiBold.ttf"_s,
                             u"Jost-Bold.ttf"_s},
                            u"Jost"_s);
        f.mdi = loadFamily({u"materialdesignicons-webfont.ttf"_s}, u"Material Design Icons"_s);
        f.awesome = loadFamily({u"fontawesome-webfont.ttf"_s}, u"FontAwesome"_s);
        return f;
    }();
    return loaded;
}

// A Feather SVG drawn in `colour`: its strokes are in "currentColor".
bool paintFeather(QPainter& painter, const char* name, const QColor& colour, int pixelSize)
{
    QFile file(u":/icons/feather/"_s + QLatin1StringView(name) + u".svg"_s);
    // Both failure exits answer false before anything is painted, so glyphPixmap() can draw the
    // font sign on a still empty pixmap.
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("theme: icon %s is missing from the resources", name);
        return false;
    }
    QByteArray svg = file.readAll();
    // HexRgb writes no alpha: sidebarHighlight() becomes "#7daaff", and its alpha is left to the
    // painter's opacity below. The replacement must precede the renderer, which parses these bytes
    // when it is built.
    svg.replace("currentColor", colour.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        qWarning("theme: icon %s cannot be drawn", name);
        return false;
    }
    // Set only once the picture is known to be drawable. Opacity stays on the painter, and the pen
    // of paintFontGlyph() already carries the alpha, so setting it earlier would fade the fallback
    // sign twice.
    painter.setOpacity(colour.alphaF());
    renderer.render(&painter, QRectF(0, 0, pixelSize, pixelSize));
    return true;
}

void paintFontGlyph(QPainter& painter, Glyph glyph, const QColor& colour, int pixelSize)
{
    painter.setFont(glyphFont(glyph, pixelSize));
    painter.setPen(colour);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyphText(glyph));
}

// `pixelSize` counts logical pixels and `scale` is the device pixel ratio. A size of 18 at scale 2
// gives a pixmap of 36 by 36 real pixels that still takes 18 by 18 on screen.
QPixmap glyphPixmap(Glyph glyph, const QColor& colour, int pixelSize, int scale)
{
    // Every page builds its bars anew: each picture is drawn once, not read and parsed again.
    const QString key =
        u"tq-glyph/%1/%2/%3/%4"_s.arg(int(glyph)).arg(colour.rgba()).arg(pixelSize).arg(scale);
    // The key holds each input that changes the picture, the alpha included. QPixmapCache may drop
    // entries when it is full, so a miss only means drawing again.
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap(pixelSize * scale, pixelSize * scale);
    // Must come before the painter opens, which then works in logical units; that is why both
    // drawing helpers can use `pixelSize` unchanged at either scale.
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    const GlyphForm form = formOf(glyph);
    // A glyph without a picture skips paintFeather(), and one whose picture fails ends at the same
    // font sign. That result is cached too, so the warning does not come back while the entry
    // lasts.
    if (!form.feather || !paintFeather(painter, form.feather, colour, pixelSize))
        paintFontGlyph(painter, glyph, colour, pixelSize);
    // Left to its destructor, the painter would still be open on the pixmap while insert() shares
    // it with the cache.
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

QString rgba(const QColor& c)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor page()
{
    return QColor(0xEE, 0xF2, 0xF8);
}

QColor card()
{
    return QColor(0xFF, 0xFF, 0xFF);
}

// Changes the Window role on a copy of the widget's palette, so its other colours stay. The fill
// flag is needed as well, since a child widget does not paint its own background by default.
void paintBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QColor sidebar()
{
    return QColor(0x17, 0x20, 0x33);
}

QColor sidebarHighlight()
{
    // The fourth value is the alpha: 0x45 is 69 of 255, about 27 percent. In a style sheet it
    // survives through rgba(), whereas QColor::name() would drop it.
    return QColor(0x7D, 0xAA, 0xFF, 0x45);
}

QColor primary()
{
    return QColor(0x25, 0x63, 0xEB);
}

QColor success()
{
    return QColor(0x16, 0xA3, 0x4A);
}

QColor danger()
{
    return QColor(0xDC, 0x26, 0x26);
}

QColor warning()
{
    return QColor(0xEA, 0x8A, 0x0C);
}

QColor textDark()
{
    return QColor(0x1F, 0x29, 0x37);
}

QColor textMuted()
{
    return QColor(0x6B, 0x72, 0x80);
}

QColor border()
{
    return QColor(0xDD, 0xE3, 0xED);
}

QColor grey()
{
    return QColor(0x7C, 0x85, 0x94);
}

QString manrope()
{
    // Whichever family is asked for first, families() loads all five, the icon fonts included.
    return families().manrope;
}

QString poppins()
{
    return families().poppins;
}

QString jost()
{
    return families().jost;
}

QFont font(const QString& family, int pixelSize, QFont::Weight weight)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont monospace(int pixelSize)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    return f;
}

QFont kTextStyle()
{
    // Takes the application font as it stands at the call and swaps only the family. After
    // install() the size is 14 pixels; before it, the platform's own.
    QFont f = QGuiApplication::font();
    f.setFamilies({manrope()});
    return f;
}

QIcon icon(Glyph glyph, const QColor& colour, int pixelSize)
{
    // QIcon picks the pixmap that suits the screen's device pixel ratio. At the default size of 18
    // it is given one of 18 by 18 pixels and one of 36 by 36.
    QIcon result;
    for (int scale : {1, 2})
        result.addPixmap(glyphPixmap(glyph, colour, pixelSize, scale));
    return result;
}

QString glyphText(Glyph glyph)
{
    const char32_t codePoint = formOf(glyph).codePoint;
    // The Mdi code points lie above 0xFFFF and take two QChars: 0xF0A1D becomes the pair 0xDB82
    // 0xDE1D. A string of one sign can therefore have a size() of 2.
    return QString::fromUcs4(&codePoint, 1);
}

QFont glyphFont(Glyph glyph, int pixelSize)
{
    const Families& f = families();
    QFont result(formOf(glyph).face == Face::Mdi ? f.mdi : f.awesome);
    result.setPixelSize(pixelSize);
    // A sign missing from the icon font must not turn into a letter of another font.
    result.setStyleStrategy(QFont::NoFontMerging);
    return result;
}

QString logoPicture()
{
    return u":/images/quillmark_logo.png"_s;
}

QString markPicture()
{
    return u":/images/quillmark.png"_s;
}

QString emptyPicture()
{
    return u":/images/empty_screen.png"_s;
}

QString placeholderPicture()
{
    return u":/images/placeholder.png"_s;
}

QPalette palette()
{
    QPalette p;
    p.setColor(QPalette::Window, page());
    p.setColor(QPalette::WindowText, textDark());
    p.setColor(QPalette::Base, card());
    p.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF9, 0xFC));
    p.setColor(QPalette::Text, textDark());
    p.setColor(QPalette::PlaceholderText, textMuted());
    p.setColor(QPalette::Button, card());
    p.setColor(QPalette::ButtonText, textDark());
    p.setColor(QPalette::Highlight, primary());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, textDark());
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Link, primary());
    p.setColor(QPalette::Mid, border());
    // setColor() without a group writes the active, inactive and disabled groups together, so
    // these disabled colours must come after the general ones or be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, textMuted());
    p.setColor(QPalette::Disabled, QPalette::WindowText, textMuted());
    p.setColor(QPalette::Disabled, QPalette::ButtonText, textMuted());
    return p;
}

QString styleSheet()
{
    // A marker such as %card% is filled in by a replace() below; a new marker needs its own call,
    // or it stays in the sheet as literal text. The order of the rules counts too: an attribute
    // such as [primary="true"] and a state such as :hover weigh the same, so the later rule wins.
    // That is how a filled button keeps its blue over the general hover rule.
    const QString sheet = uR"(
QFrame[card="true"] {
    background: %card%;
    border: 1px solid %border%;
    border-radius: 20px;
}
QFrame[sidebar="true"] {
    background: %sidebar%;
    border: none;
}
QFrame[sidebar="true"] QLabel {
    color: #FFFFFF;
}
QLabel[muted="true"] {
    color: %muted%;
}

QPushButton {
    background: %card%;
    color: %text%;
    border: 1px solid %border%;
    border-radius: 8px;
    padding: 8px 16px;
}
QPushButton:hover {
    background: #F5F8FD;
    border-color: #C9D3E3;
}
QPushButton:pressed {
    background: #E9EEF7;
}
QPushButton:disabled {
    color: %muted%;
    background: #F3F5F9;
}
QPushButton:focus {
    border-color: %primary%;
}
QPushButton[primary="true"] {
    background: %primary%;
    color: #FFFFFF;
    border: none;
}
QPushButton[primary="true"]:hover {
    background: #1D56D6;
}
QPushButton[primary="true"]:pressed {
    background: #1A4BBB;
}
QPushButton[chip="true"] {
    background: %primary%;
    color: #FFFFFF;
    border: none;
    border-radius: 14px;
    padding: 4px 14px;
}
QPushButton[chip="true"]:hover {
    background: #1D56D6;
}

QLineEdit, QTextEdit, QPlainTextEdit, QComboBox {
    background: %card%;
    color: %text%;
    border: 1px solid %border%;
    border-radius: 8px;
    padding: 7px 10px;
    selection-background-color: %primary%;
    selection-color: #FFFFFF;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus {
    border-color: %primary%;
}
QLineEdit:disabled, QComboBox:disabled {
    background: #F3F5F9;
    color: %muted%;
}
QLineEdit[readOnly="true"] {
    background: #F7F9FC;
}
QComboBox::drop-down {
    border: none;
    width: 26px;
}
QComboBox::down-arrow {
    image: url(:/icons/chevron_down.svg);
    width: 12px;
    height: 12px;
}
QComboBox QAbstractItemView {
    background: %card%;
    border: 1px solid %border%;
    border-radius: 8px;
    padding: 4px;
    selection-background-color: %soft%;
    selection-color: %text%;
    outline: none;
}

QTableView, QTreeView, QListView {
    background: %card%;
    alternate-background-color: #F7F9FC;
    border: 1px solid %border%;
    border-radius: 10px;
    gridline-color: #EDF1F7;
    selection-background-color: %soft%;
    selection-color: %text%;
    outline: none;
}
QTableView::item, QTreeView::item {
    padding: 6px;
}
QHeaderView::section {
    background: #F3F6FB;
    color: %text%;
    border: none;
    border-bottom: 1px solid %border%;
    padding: 8px 10px;
}
QTableCornerButton::section {
    background: #F3F6FB;
    border: none;
}

QScrollBar:vertical {
    background: transparent;
    width: 10px;
    margin: 2px;
}
QScrollBar:horizontal {
    background: transparent;
    height: 10px;
    margin: 2px;
}
QScrollBar::handle:vertical, QScrollBar::handle:horizontal {
    background: #C3CCDA;
    border-radius: 3px;
}
QScrollBar::handle:vertical {
    min-height: 28px;
}
QScrollBar::handle:horizontal {
    min-width: 28px;
}
QScrollBar::handle:hover {
    background: #A3AEC0;
}
QScrollBar::add-line, QScrollBar::sub-line {
    width: 0;
    height: 0;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: transparent;
}
QScrollArea {
    background: transparent;
    border: none;
}

QMenu {
    background: %card%;
    color: %text%;
    border: 1px solid %border%;
    border-radius: 10px;
    padding: 6px;
}
QMenu::item {
    padding: 8px 18px 8px 12px;
    border-radius: 6px;
}
QMenu::item:selected {
    background: %soft%;
}
QMenu::icon {
    padding-left: 8px;
}
QMenu::separator {
    height: 1px;
    background: %border%;
    margin: 4px 8px;
}

QToolTip {
    background: %text%;
    color: #FFFFFF;
    border: none;
    border-radius: 6px;
    padding: 6px 8px;
}
QProgressBar {
    background: #E6EBF3;
    border: none;
    border-radius: 4px;
    text-align: center;
}
QProgressBar::chunk {
    background: %primary%;
    border-radius: 4px;
}
)"_s;
    QString result = sheet;
    // name() writes "#rrggbb" without alpha, which is enough for these opaque colours, and
    // replace() changes each occurrence of the marker.
    result.replace(u"%card%"_s, card().name());
    result.replace(u"%border%"_s, border().name());
    result.replace(u"%sidebar%"_s, sidebar().name());
    result.replace(u"%muted%"_s, textMuted().name());
    result.replace(u"%text%"_s, textDark().name());
    result.replace(u"%primary%"_s, primary().name());
    // The selection tint needs its alpha, so it goes through rgba() and becomes "rgba(37, 99, 235,
    // 31)", the primary blue at about 12 percent.
    result.replace(u"%soft%"_s, rgba(QColor(0x25, 0x63, 0xEB, 0x1F)));
    return result;
}

void install(QApplication& app)
{
    // Fusion draws the same everywhere, so the style sheet looks alike on every desktop.
    if (QStyle* fusion = QStyleFactory::create(u"Fusion"_s))
        QApplication::setStyle(fusion);
    // Follows setStyle(), because a change of style can bring its own standard palette. If Fusion
    // could not be created, the style in use stays and the steps from here on still apply.
    QApplication::setPalette(palette());
    // No font named "Display" ships with the program; Manrope is its base font.
    QFont base(manrope());
    // kTextStyle() copies this size from the application font, so a change here reaches the texts
    // that set no size of their own.
    base.setPixelSize(14);
    QApplication::setFont(base);
    // QLocale objects built by default from here on write numbers the US way, 1,234.5 for
    // instance, whatever the system's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    app.setStyleSheet(styleSheet());
}

} // namespace tq::theme
