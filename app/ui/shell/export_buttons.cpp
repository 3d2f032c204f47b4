/*
 * Both rows are built from one helper that appends five glyph labels to a horizontal layout. One
 * row starts with a search field and the other holds the icons alone; in both, a stretch added
 * before the icons takes the spare width and pushes them to the right end. All the work happens in
 * the constructors: no signal is connected and no pointer to a child is kept, so the Qt parent
 * owns and frees what they make.
 */
#include "ui/shell/export_buttons.h"

#include "ui/shell/theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

using theme::rgba;

// Labels, not buttons: a button would promise an export that does not exist.
void addExportIcons(QWidget* owner, QHBoxLayout* row)
{
    struct Icon {
        theme::Glyph glyph;
        QString name;
    };
    const Icon icons[] = {
        {theme::Glyph::Print, u"Imprimer"_s}, {theme::Glyph::Pdf, u"PDF"_s},
        {theme::Glyph::Excel, u"Excel"_s},    {theme::Glyph::Csv, u"CSV"_s},
        {theme::Glyph::Copy, u"Copier"_s},
    };
    bool first = true;
    for (const Icon& icon : icons) {
        // The layouts that call this have no spacing of their own, so the gap is added before each
        // icon but the first: five icons get four gaps of 5 px.
        if (!first)
            row->addSpacing(5);
        first = false;
        auto* label = new QLabel(theme::glyphText(icon.glyph), owner);
        label->setObjectName(u"exportIcon"_s);
        // The label's text is a glyph character, so the accessible name is what gives a screen
        // reader a word to say.
        label->setAccessibleName(icon.name);
        label->setTextFormat(Qt::PlainText);
        label->setFont(theme::glyphFont(icon.glyph, 20));
        label->setStyleSheet(
            u"QLabel { color: %1; background: transparent; }"_s.arg(rgba(theme::textMuted())));
        row->addWidget(label);
    }
}

} // namespace

ExportButton::ExportButton(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* search = new QLineEdit(this);
    search->setObjectName(u"exportSearch"_s);
    search->setFixedSize(300, 40);
    search->setPlaceholderText(u"Recherche..."_s);
    // The line edit owns the action made here; with nothing connected to it, it serves as a
    // picture.
    search->addAction(theme::icon(theme::Glyph::Search, theme::textMuted(), 16),
                      QLineEdit::TrailingPosition);
    search->setStyleSheet(
        u"QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
        u" padding: 0 8px; }"_s.arg(rgba(theme::card()), rgba(theme::textDark()),
                                    rgba(theme::border())));
    row->addWidget(search);
    row->addStretch(1);
    addExportIcons(this, row);
}

ExportButton2::ExportButton2(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    addExportIcons(this, row);
}

} // namespace tq
