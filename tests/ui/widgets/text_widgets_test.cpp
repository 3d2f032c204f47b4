/*
 * Tests the small text widgets and helpers on their own, without a store or an app. They cover
 * tool tips and labels that keep markup literal, a label and an entry that reduce their font to
 * fit a width, and the note that counts skipped records. The fitting tests show real widgets and
 * measure them with the font actually in use, so they wait for the window to be exposed first.
 */
#include "ui/shell/text_widgets.h"

#include "ui/shell/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace tq;

class TextWidgetsTest final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aToolTipShowsAsTyped_data();
    void aToolTipShowsAsTyped();
    void aPlainLabelNeverReadsMarkup();
    void aFigureShrinksThenWraps_data();
    void aFigureShrinksThenWraps();
    void aFigureEntryShrinksToShowItsText_data();
    void aFigureEntryShrinksToShowItsText();
    void theNoteCountsTheSkippedRecords_data();
    void theNoteCountsTheSkippedRecords();
    void aNoteWithoutParentOpensNoWindow();
};

// The rows mix text that needs no escaping with tags, an image and a bare ampersand, which HTML
// would change or drop.
void TextWidgetsTest::aToolTipShowsAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain name") << u"Riz parfumé"_s;
    QTest::newRow("bold tags") << u"<b>x</b>"_s;
    QTest::newRow("picture") << u"<img src=\"qrc:/images/quillmark.png\">"_s;
    QTest::newRow("ampersand and angle") << u"Awa & Fils <SARL>"_s;
}

void TextWidgetsTest::aToolTipShowsAsTyped()
{
    QFETCH(QString, text);
    const QString tip = plaintext::toolTip(text);
    // A tool tip is read as markup when it looks like markup, else shown as it stands.
    QTextDocument shown;
    // Follows the same choice Qt makes for a tool tip, so the comparison is with what the user
    // would read. Unescaped, "<b>x</b>" would take the HTML branch and come back as "x".
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    QCOMPARE(shown.toPlainText(), text);
    // An empty text must stay empty, because Qt shows no tool tip for an empty string.
    QVERIFY(plaintext::toolTip(QString()).isEmpty());
    // A table cell's tool tip is its shown text, made the same way; a cell without text has none.
    QCOMPARE(plaintext::cellToolTip(text).toString(), tip);
    QVERIFY(!plaintext::cellToolTip(QVariant()).isValid());
}

void TextWidgetsTest::aPlainLabelNeverReadsMarkup()
{
    QLabel* label = plaintext::label(u"<b>x</b>"_s);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QLabel other(u"<i>y</i>"_s);
    // set() hands back the label it was given, so the call can be used inside a larger expression.
    QCOMPARE(plaintext::set(&other), &other);
    QCOMPARE(other.textFormat(), Qt::PlainText);
    // The label was made without a parent, so the test deletes it.
    delete label;
}

// The label starts at 14 pixels with a floor of 10. The rows cover each outcome in turn:
// unchanged, smaller on one line, broken at the blank, and broken inside a word that has no blank.
void TextWidgetsTest::aFigureShrinksThenWraps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("smaller");
    QTest::addColumn<bool>("wrapped");

    QTest::newRow("fits as it is") << u"XOF 300.0"_s << 120 << false << false;
    // The sale invoice's "Prix total" cell is about 84 wide.
    QTest::newRow("150,000 shrinks") << u"XOF 150000.0"_s << 84 << true << false;
    QTest::newRow("too long even at the floor wraps at the blank")
        << u"XOF 150000000000.0"_s << 84 << true << true;
    QTest::newRow("one long word wraps inside") << u"1500000000000000000"_s << 60 << true << true;
}

void TextWidgetsTest::aFigureShrinksThenWraps()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, smaller);
    QFETCH(bool, wrapped);

    QWidget cell;
    auto* column = new QVBoxLayout(&cell);
    // Without margins the label gets the cell's full width, so the row's width is the one being
    // fitted.
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = new FittedLabel(text, 10);
    label->setFont(theme::font(theme::manrope(), 14, QFont::Bold));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(label);
    // The stretch takes the spare height, so the label's height comes from its own lines, not from
    // the cell.
    column->addStretch(1);
    cell.setFixedWidth(width);
    cell.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cell));

    // Fitting changes only what is drawn; text() still returns the whole figure.
    QCOMPARE(label->text(), text);
    QCOMPARE(label->shownFont().pixelSize() < 14, smaller);
    QVERIFY(label->shownFont().pixelSize() >= 10);
    const QStringList lines = label->shownLines();
    // Blanks are left out of the comparison below because a break may use one up: "XOF" and
    // "150000000000.0" join without the blank of the original.
    QCOMPARE(lines.size() > 1, wrapped);
    // Whole and never wider than the cell.
    QCOMPARE(lines.join(QString()).remove(u' '), QString(text).remove(u' '));
    const QFontMetricsF metrics(label->shownFont());
    // The half pixel allows for fractional text widths against a whole-pixel label width.
    for (const QString& line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width() + 0.5,
                 qPrintable(line));
    // The label stands as tall as its lines.
    QVERIFY(label->height() >= int(lines.size() * metrics.lineSpacing()));
}

void TextWidgetsTest::aFigureEntryShrinksToShowItsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("smaller");

    QTest::newRow("fits as it is") << u"1300"_s << 92 << false;
    // A plain entry as wide as the text scrolls "1300000" to "300000": its frame takes room.
    QTest::newRow("seven digits shrink") << u"1300000"_s << 0 << true;
    QTest::newRow("seven digits and decimals shrink") << u"9999999.5"_s << 0 << true;
}

void TextWidgetsTest::aFigureEntryShrinksToShowItsText()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, smaller);

    FittedLineEdit entry(10);
    entry.setFont(theme::font(theme::manrope(), 14));
    // Measured before any typing, while the entry still has its 14 pixel font.
    const int advance = int(QFontMetricsF(entry.font()).horizontalAdvance(text));
    entry.setFixedWidth(width > 0 ? width : advance);
    entry.show();
    QVERIFY(QTest::qWaitForWindowExposed(&entry));
    // Typed key by key, so the font has to follow the text as it grows. This also leaves the
    // cursor after the last character, where the check below needs it.
    QTest::keyClicks(&entry, text);
    QCOMPARE(entry.text(), text);
    QCOMPARE(entry.font().pixelSize() < 14, smaller);
    QVERIFY(entry.font().pixelSize() >= 10);
    // textRoom() is compared instead of the entry's width, since the frame takes part of that
    // width.
    QVERIFY2(QFontMetricsF(entry.font()).horizontalAdvance(text) <= entry.textRoom(),
             qPrintable(QString::number(entry.textRoom())));
    // The whole text is in sight: the entry has not scrolled it.
    const QRect cursor = entry.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(cursor.right() <= entry.width());
    // Emptied, it comes back to its size.
    entry.clear();
    QCOMPARE(entry.font().pixelSize(), 14);
}

// The flag ownWords selects, inside the test, whether the note is built with its own wording
// function.
void TextWidgetsTest::theNoteCountsTheSkippedRecords_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("ownWords");
    QTest::addColumn<QString>("shown");

    QTest::newRow("none: hidden") << 0 << false << QString();
    QTest::newRow("one") << 1 << false << u"1 enregistrement illisible non affiché"_s;
    QTest::newRow("several") << 3 << false << u"3 enregistrements illisibles non affichés"_s;
    QTest::newRow("a list's own words") << 2 << true << u"Ventes illisibles non affichées : 2"_s;
}

void TextWidgetsTest::theNoteCountsTheSkippedRecords()
{
    QFETCH(int, count);
    QFETCH(bool, ownWords);
    QFETCH(QString, shown);

    QWidget page;
    auto* column = new QVBoxLayout(&page);
    // The function receives the count and returns the full text, replacing the default singular
    // and plural wording.
    auto* note = ownWords ? new SkippedRecordsNote([](int n) {
        return u"Ventes illisibles non affichées : %1"_s.arg(n);
    })
                          : new SkippedRecordsNote;
    column->addWidget(note);
    page.show();
    // Set while the page is already visible, so the note must show or hide itself at once. A count
    // of 0 leaves both the text empty and the note hidden.
    note->setCount(count);
    QCOMPARE(note->text(), shown);
    QCOMPARE(note->isVisible(), count > 0);
    QCOMPARE(note->textFormat(), Qt::PlainText);
    // Going back to zero must hide a note that was showing.
    note->setCount(0);
    QVERIFY(!note->isVisible());
}

void TextWidgetsTest::aNoteWithoutParentOpensNoWindow()
{
    QWidget page;
    auto* note = new SkippedRecordsNote;
    // A widget shown without a parent becomes a window of its own, so a positive count must not
    // show the note yet.
    note->setCount(2);
    QVERIFY(!note->isVisible());
    auto* column = new QVBoxLayout(&page);
    // The layout gives the note its parent, the page. The count set earlier must be kept, as the
    // note has to appear with the page without a second setCount().
    column->addWidget(note);
    page.show();
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), u"2 enregistrements illisibles non affichés"_s);
}

QTEST_MAIN(TextWidgetsTest)
#include "text_widgets_test.moc"
