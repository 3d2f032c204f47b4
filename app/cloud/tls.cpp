/*
 * Extends the process-wide TLS trust with certificates from an optional file, and decides which
 * addresses may be used without encryption. trustCaFile() replaces Qt's default SSL configuration,
 * so it has to run before the connections that rely on it: a configuration copied earlier keeps
 * its old list. The address check and its error touch no shared state.
 */
#include "cloud/tls.h"

#include "cloud/cloud_options.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tq {

Result<Done> trustCaFile(const CloudOptions& options)
{
    if (options.caFile.isEmpty())
        return Done{};
    QFile file(options.caFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return Error{u"CA_FILE_UNREADABLE"_s,
                     u"Le fichier de l’autorité de certification ne peut pas être lu."_s, 0};
    }
    const QByteArray data = file.readAll();
    // One PEM file may hold several certificates; DER is tried only when PEM yields none.
    QList<QSslCertificate> extra = QSslCertificate::fromData(data, QSsl::Pem);
    if (extra.isEmpty())
        extra = QSslCertificate::fromData(data, QSsl::Der);
    if (extra.isEmpty()) {
        return Error{u"CA_FILE_EMPTY"_s,
                     u"Le fichier de l’autorité de certification ne contient aucun certificat."_s,
                     0};
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Adding certificates ends the loading of the system's on demand: name them as well.
    QList<QSslCertificate> trusted = config.caCertificates();
    for (const QSslCertificate& certificate : QSslConfiguration::systemCaCertificates() + extra) {
        if (!trusted.contains(certificate))
            trusted.append(certificate);
    }
    config.setCaCertificates(trusted);
    QSslConfiguration::setDefaultConfiguration(config);
    return Done{};
}

bool isSecureTransport(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https"_s)
        return true;
    if (scheme != u"http"_s)
        return false;
    const QString host = url.host();
    return host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

Error insecureTransportError()
{
    return {u"INSECURE_ADDRESS"_s,
            u"Connexion refusée : un serveur distant doit être joint par une connexion chiffrée."_s,
            0};
}

} // namespace tq
