#pragma once

#include "model/personal_information_model.h"
#include "provider/provider.h"

#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QToolButton;

namespace tq {

struct AppContext;

// Signs the user out on this computer: the session ends, "Déconnexion réussie" shows, the
// active role gets back every grant, the page stack restarts at the sign-in screen and every
// provider forgets what it holds, so the next account sees nothing of this one.
void signOut(AppContext& app);

// The account corner of both bars, drawn from the shop profile: a progress indicator while it
// loads, then the shop's picture (the placeholder when the profile could not be read), whose
// menu holds the profile entry and "Se déconnecter".
class AccountArea final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountArea)

public:
    enum class Shown { Loading, Profile, Failed };

    // `showErrorText`: a failed read also shows its message beside the picture.
    AccountArea(AppContext& app, bool showErrorText, QWidget* parent = nullptr);
    ~AccountArea() override;

    Shown shown() const { return m_shown; }
    QString errorText() const;
    QMenu* menu() const { return m_menu; }
    QAction* profileAction() const { return m_profileAction; }
    QAction* signOutAction() const { return m_signOutAction; }
    // The label of the profile entry: "Profile" for an owner, the shop's name with the
    // sub-user's title in brackets for a sub-user.
    static QString profileLabel(bool isSubUser, const QString& companyName,
                                const QString& subUserTitle);

Q_SIGNALS:
    // An owner asked for the profile form.
    void profileRequested(const tq::PersonalInformationModel& profile);

private:
    void refresh();
    void showPicture(const QString& url);
    void onPictureClicked();
    void onProfileTriggered();

    AppContext& m_app;
    bool m_showErrorText;
    ProviderWatch m_watch;
    Shown m_shown = Shown::Loading;
    QProgressBar* m_progress;
    QLabel* m_error;
    QToolButton* m_picture;
    QLabel* m_pictureLabel;
    QMenu* m_menu;
    QAction* m_profileAction;
    QAction* m_signOutAction;
    QString m_pictureUrl;
    bool m_pictureShown = false;
};

// The bar at the top of a desktop main screen: an optional search box in its middle and the
// account corner at its right end. The profile entry opens the profile form.
class TopBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TopBar)

public:
    // `onSearch` is given the whole text of the box on every change; read only with
    // `showSearch`.
    TopBar(AppContext& app, bool showSearch, std::function<void(const QString&)> onSearch,
           QWidget* parent = nullptr);
    ~TopBar() override;

    QLineEdit* searchBox() const { return m_search; } // null without the search box
    AccountArea* account() const { return m_account; }

Q_SIGNALS:
    void profileRequested(const tq::PersonalInformationModel& profile);

private:
    QWidget* buildSearch(std::function<void(const QString&)> onSearch);

    QLineEdit* m_search = nullptr;
    AccountArea* m_account;
};

// The bar of the tablet screens: three pills that lead nowhere yet ("Due List", "Rapports",
// "Vente"), then the account corner, whose profile entry opens the tablet profile form.
class TopBarTablate final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TopBarTablate)

public:
    explicit TopBarTablate(AppContext& app, QWidget* parent = nullptr);
    ~TopBarTablate() override;

    AccountArea* account() const { return m_account; }

Q_SIGNALS:
    void profileRequested(const tq::PersonalInformationModel& profile);

private:
    AccountArea* m_account;
};

} // namespace tq
