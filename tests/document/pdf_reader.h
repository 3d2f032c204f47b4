#pragma once

#include <QByteArray>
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

// Blanks collapsed, so that a test reads "Total: 700.0" whatever the columns' spacing, and
// ligatures ("ﬁ") as their letters.
inline QString squeezed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_KC).simplified();
}

} // namespace tq::pdfreader

#define TQ_REQUIRE_PDF_TOOLS()                                                                     \
    do {                                                                                           \
        if (!tq::pdfreader::toolsPresent())                                                        \
            QSKIP("pdftotext and pdfinfo (poppler-utils) are not installed");                      \
    } while (false)
