#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryFile>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace tq::pdfreader {

// Reads PDFs back with poppler's tools, run with argument lists (never a shell).
inline bool toolsPresent()
{
    return !QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty() &&
           !QStandardPaths::findExecutable(u"pdfinfo"_s).isEmpty();
}

inline std::optional<QString> run(const QString& tool, QStringList arguments, const QByteArray& pdf)
{
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return std::nullopt;
    arguments.append(file.fileName());
    if (tool == u"pdftotext"_s)
        arguments.append(u"-"_s);
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of every page, laid out as on the page, pages separated by a form feed.
inline QStringList pages(const QByteArray& pdf)
{
    const std::optional<QString> text = run(u"pdftotext"_s, {u"-layout"_s}, pdf);
    if (!text)
        return {};
    QStringList split = text->split(u'\f');
    if (!split.isEmpty() && split.last().trimmed().isEmpty())
        split.removeLast();
    return split;
}

// "Pages" and "Page size" of pdfinfo.
inline QString info(const QByteArray& pdf, const QString& field)
{
    const std::optional<QString> text = run(u"pdfinfo"_s, {}, pdf);
    if (!text)
        return {};
    const QRegularExpression line(u"^"_s + QRegularExpression::escape(field) + u":\\s*(.*)$"_s,
                                  QRegularExpression::MultilineOption);
    return line.match(*text).captured(1).trimmed();
}

// Blanks collapsed, so that a test reads "Total: 700.0" whatever the columns' spacing. Nothing
// else is changed: a document's text reads back as it was typed.
inline QString squeezed(const QString& text)
{
    return text.simplified();
}

// A word as pdftotext places it on its page, in points from the page's top left.
struct Word {
    int page = 0;
    QString text;
    qreal xMin = 0;
    qreal yMin = 0;
    qreal xMax = 0;
    qreal yMax = 0;

    qreal centreX() const { return (xMin + xMax) / 2; }
};

// Every word of the PDF with its box.
inline QList<Word> words(const QByteArray& pdf)
{
    const std::optional<QString> text = run(u"pdftotext"_s, {u"-bbox"_s}, pdf);
    if (!text)
        return {};
    static const QRegularExpression pageOrWord(
        uR"re(<page\b|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    QList<Word> found;
    int page = -1;
    for (const QRegularExpressionMatch& match : pageOrWord.globalMatch(*text)) {
        if (match.captured(0).startsWith(u"<page"_s)) {
            ++page;
            continue;
        }
        QString word = match.captured(5);
        word.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
        word.replace(u"&amp;"_s, u"&"_s);
        found.append({page, word, match.captured(1).toDouble(), match.captured(2).toDouble(),
                      match.captured(3).toDouble(), match.captured(4).toDouble()});
    }
    return found;
}

} // namespace tq::pdfreader

#define TQ_REQUIRE_PDF_TOOLS()                                                                     \
    do {                                                                                           \
        if (!tq::pdfreader::toolsPresent())                                                        \
            QSKIP("pdftotext and pdfinfo (poppler-utils) are not installed");                      \
    } while (false)
