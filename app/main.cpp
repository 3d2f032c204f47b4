/*
 * Starts the till: it settles where the data lives, prepares the process and then runs the window.
 * When the options ask for an embedded store, a server is started inside this process and its
 * address and project replace those in the options, so that the rest of the program reaches it
 * like a remote one. This must be done before MyApp is built from the options. A failure to start
 * the store or to load the CA file is shown in a dialog and ends the program with code 1.
 */
#include "cloud/cloud_options.h"
#include "http/store_server.h"
#include "repository/freed_memory.h"
#include "screenshot_mode.h"
#include "ui/my_app.h"
#include "ui/shell/theme.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The generic data location carries no application name, hence the added folder. A data directory
// of /srv/till gives /srv/till/store.
QString embeddedStoreFolder(const tq::CloudOptions& options)
{
    const QString base =
        options.dataDir.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  u"/tallyquill"_s
            : options.dataDir;
    return QDir(base).filePath(u"store"_s);
}

// The store's reasons are for administrators; the shop owner reads French.
QString frenchReason(const QString& folder, const std::exception& e)
{
    // The cases are told apart by the English wording of the exception, and the first match wins.
    // A message reworded in the store falls through to the last return, which shows it
    // untranslated.
    const QString reason = QString::fromUtf8(e.what());
    if (reason.contains(u"already used by another store"_s))
        return u"Le dossier de données %1 est déjà utilisé par un autre Tally Quill ou un autre "
               u"magasin de données. Fermez-le puis relancez le programme."_s.arg(folder);
    if (reason.contains(u"the store file"_s) && reason.contains(u"is damaged"_s))
        return u"Un fichier du dossier de données %1 est endommagé : le programme ne démarre pas "
               u"dessus, pour ne rien perdre de plus. Restaurez la dernière sauvegarde "
               u"(tallyquill-store restore --data %1 FICHIER), ou récupérez ce qui peut l'être "
               u"(tallyquill-store check --data %1)."_s.arg(folder);
    if (reason.contains(u"cannot create"_s) || reason.contains(u"cannot open"_s) ||
        reason.contains(u"cannot be written"_s))
        return u"Le dossier de données %1 n'est pas accessible en écriture."_s.arg(folder);
    return u"Le magasin de données local n'a pas pu démarrer (%1)."_s.arg(reason);
}

} // namespace

int main(int argc, char** argv)
{
    // Comes first because the error dialogs below need a running QApplication.
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Tally Quill"_s);
    QApplication::setOrganizationName(u"tallyquill"_s);

    tq::CloudOptions options = tq::CloudOptions::fromBuildAndEnvironment();
    // Declared before the window, so it is destroyed after it and the server outlasts its client.
    std::unique_ptr<tq::store::StoreServer> embedded;
    if (options.usesEmbeddedStore()) {
        const QString folder = embeddedStoreFolder(options);
        try {
            tq::store::StoreSettings settings;
            settings.dataDir = folder.toStdString();
            settings.host = "127.0.0.1";
            // Port 0 leaves the choice of a free port to the system, which is why the address is
            // read back from the server below.
            settings.port = 0;
            // An empty project keeps the default of the settings; whichever is used is copied back
            // into the options below.
            if (!options.projectId.isEmpty())
                settings.auth.projectId = options.projectId.toStdString();
            embedded = std::make_unique<tq::store::StoreServer>(settings);
            // Where a second till on this machine finds the store (see the README).
            std::fprintf(stderr, "tallyquill: embedded store at %s (project %s)\n",
                         embedded->address().c_str(), settings.auth.projectId.c_str());
            options.databaseUrl = QString::fromStdString(embedded->address());
            options.embeddedStoreDir = folder;
            options.authUrl = options.databaseUrl;
            options.projectId = QString::fromStdString(settings.auth.projectId);
            if (options.apiKey.isEmpty())
                options.apiKey = u"local"_s;
        } catch (const std::exception& e) {
            QMessageBox::critical(nullptr, u"Tally Quill"_s, frenchReason(folder, e));
            return 1;
        }
    }
    // After the embedded store, which sets bounds of its own.
    tq::boundFreedMemory();
    if (const auto trusted = tq::trustCaFile(options); !trusted) {
        QMessageBox::critical(nullptr, u"Tally Quill"_s, trusted.error().message);
        return 1;
    }

    tq::theme::install(app);
    tq::MyApp root(options);
    // The normal start is skipped when the arguments asked for a screenshot.
    if (!tq::startScreenshot(root, QCoreApplication::arguments()))
        root.start();
    return QApplication::exec();
}
