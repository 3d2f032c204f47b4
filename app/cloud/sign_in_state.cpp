#include "cloud/sign_in_state.h"

#include "cloud/store_address.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

const QString kUserId = u"userId"_s;
const QString kSubUserTitle = u"subUserTitle"_s;
const QString kIsSubUser = u"isSubUser"_s;
const QString kLoginOrNot = u"loginOrNot"_s;

} // namespace

SignInState::SignInState(QString databaseBaseUrl, QSettings& settings, QObject* parent)
    : QObject(parent)
    , m_base(std::move(databaseBaseUrl))
    , m_settings(settings)
{
    while (m_base.endsWith(u'/'))
        m_base.chop(1);
}

QString SignInState::sellerName() const
{
    return m_values.isSubUser ? m_values.subUserTitle : u"Admin"_s;
}

void SignInState::commitSignIn(const Values& values, bool markLoggedIn)
{
    m_values = values;
    m_settings.setValue(kUserId, values.activeDatabaseId);
    m_settings.setValue(kSubUserTitle, values.subUserTitle);
    m_settings.setValue(kIsSubUser, values.isSubUser);
    if (markLoggedIn)
        m_settings.setValue(kLoginOrNot, true);
    // On disk before any screen opens, so that a restore can only read back these values.
    m_settings.sync();
    Q_EMIT changed();
}

void SignInState::signOut()
{
    // Nothing of the last account stays in memory for the next one on this computer; the
    // settings stay, and the next sign-in writes them again.
    m_values = Values{};
    Q_EMIT changed();
}

void SignInState::restoreFromSettings()
{
    // Every sign-in sets the node, its title and its flag together: once a node is in use,
    // the settings (which another till's program may have rewritten) have nothing to add.
    if (!m_values.activeDatabaseId.isEmpty())
        return;
    m_settings.sync();
    const QString node = m_settings.value(kUserId).toString();
    // A settings file is outside data: its node id must be an account id before any address
    // is made from it, and the title and flag belong to that node.
    if (!node.isEmpty() && !StoreAddress::isValidNodeId(node))
        return;
    const QString title = m_settings.value(kSubUserTitle).toString();
    const bool isSubUser = m_settings.value(kIsSubUser, false).toBool();
    if (node == m_values.activeDatabaseId && title == m_values.subUserTitle &&
        isSubUser == m_values.isSubUser)
        return;
    m_values.activeDatabaseId = node;
    m_values.subUserTitle = title;
    m_values.isSubUser = isSubUser;
    Q_EMIT changed();
}

} // namespace tq
