#pragma once

#include <QLayout>
#include <QList>
#include <QString>
#include <QStringList>

class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace tq::partytable {

// A read-only table of parties in the look of the lists: fixed column widths, a bold header,
// rows `rowHeight` high separated by thin lines, its size fitted to its rows.
QTableWidget* make(const QStringList& headers, const QList<int>& widths, int rows, int rowHeight);
// A cell whose text is cut after the lines its row has room for.
QTableWidgetItem* cell(const QString& text, bool bold = false);
// The white card of a list: a title row (`title`, then `actions` at the right), a divider,
// then `body`, which the list fills.
QWidget* card(QWidget* title, QWidget* actions, QWidget* body);
// Takes `widget` out of `layout` and deletes it later; null afterwards.
template <typename T> void drop(QLayout* layout, T*& widget)
{
    if (widget == nullptr)
        return;
    layout->removeWidget(widget);
    widget->deleteLater();
    widget = nullptr;
}
// What a list shows under its title, and the views it fills there once the parties are in.
enum class Shown { Loading, Failed, Parties };
struct Views {
    QTableWidget* table = nullptr;
    QWidget* empty = nullptr;
};
void clear(QLayout* body, Views& views);
// Fits the table's size to its columns and rows.
void fit(QTableWidget* table, int rowHeight);
// Once the table is filled: widens each of the `whole` columns (a position, a phone, an amount)
// to its widest cell, taking the room from the `wrapped` column (the name), whose text wraps;
// grows each row to the lines of its cells, at least `rowHeight`; then fits the table's size.
void fitColumns(QTableWidget* table, int wrapped, const QList<int>& whole, int rowHeight);

} // namespace tq::partytable
