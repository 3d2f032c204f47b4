#pragma once

#include <QWidget>

namespace tq {

// The export row of the report tabs: a search box whose text goes nowhere, free space, then the
// print, PDF, Excel, CSV and copy icons. Exporting is not offered yet, so nothing here reacts.
class ExportButton final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportButton)

public:
    explicit ExportButton(QWidget* parent = nullptr);
};

// The same five icons alone, at the right end of the row.
class ExportButton2 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExportButton2)

public:
    explicit ExportButton2(QWidget* parent = nullptr);
};

} // namespace tq
