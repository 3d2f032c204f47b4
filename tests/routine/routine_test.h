#pragma once

#include <QObject>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace tq::test {

// A test of the routines: settings and data in test mode, and a folder for its tills' files.
class RoutineTest : public QObject {
    Q_OBJECT

protected:
    // The path of the file `name` in the test's folder.
    QString file(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }

private:
    QTemporaryDir m_dir;
};

} // namespace tq::test
