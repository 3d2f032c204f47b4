/*
 * Collects a new shop's details and writes them as its first profile. The button leads to save(),
 * which checks the category and the two required fields, then the signed-in account, and lets
 * newProfile() turn the typed text into a model, with openingBalance() parsing the amount. The
 * write is awaited, so the form may be destroyed in the meantime; m_saving and the disabled button
 * keep a second write from starting while one is running. The logo, the divider and
 * openingBalance() also serve the profile editing forms.
 */
#include "ui/auth/profile_add.h"

#include "cloud/auth_session.h"
#include "cloud/sign_in_state.h"
#include "cloud/store_address.h"
#include "core/text.h"
#include "provider/provider_scope.h"
#include "routine/profile_storing.h"
#include "routine/routine_factory.h"
#include "ui/shell/app_context.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/overlay.h"
#include "ui/shell/picture_loader.h"
#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

constexpr int kMinPageWidth = 750;
constexpr int kMinPageHeight = 500;
constexpr int kLogoSize = 80;

} // namespace

namespace profileparts {

QWidget* logo(int size)
{
    auto* label = new QLabel;
    label->setPixmap(PictureLoader::fitted(QPixmap(theme::markPicture()), {size, size}, false));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: %1;"_s.arg(theme::border().name()));
    return line;
}

} // namespace profileparts

// Both the text shown first in the drop-down and the value save() compares with to refuse an
// unpicked category, so the two uses must share this constant.
const QString ProfileAdd::kNoCategory = u"Catégorie d'entreprise"_s;

const QStringList& ProfileAdd::businessCategories()
{
    // Filled on the first call rather than at program start, because it copies kNoCategory, which
    // is itself initialised at run time. A static initialiser in another source file must not call
    // this, as kNoCategory might not be set yet.
    static const QStringList kCategories = {
        kNoCategory,
        u"Chaussures"_s,
        u"Vêtements"_s,
        u"Pharmacie"_s,
        u"Meubles"_s,
        u"Cosmétiques"_s,
        u"Blanchisserie"_s,
        u"Commerce"_s,
        u"Artisanat"_s,
        u"Lavage automobile"_s,
        u"Commerce électronique"_s,
        u"Lunettes, OPTIC"_s,
        u"Cafétéria"_s,
        u"Fabrication"_s,
        u"Épiceries"_s,
        u"Quincailleries"_s,
        u"Boulangeries"_s,
        u"Restaurants"_s,
        u"Bars"_s,
        u"Hôtels"_s,
        u"Coiffure"_s,
        u"Boutiques"_s,
        u"Stations-service"_s,
        u"Librairies"_s,
        u"Supermarchés"_s,
        u"Volaille & Agro"_s,
        u"Magasin général"_s,
        u"Recharge mobile"_s,
        u"Sac & Bagages"_s,
        u"Véhicules & Pièces"_s,
        u"Maison & Cuisine"_s,
        u"Moto & pièces"_s,
        u"Mobiles & gadgets"_s,
        u"Livres & Papeterie"_s,
        u"Sports et exercice"_s,
        u"Cadeau, Jouets & fleurs"_s,
        u"Animaux & Accessoires"_s,
        u"Internet, Parabole & TV"_s,
        u"Service & Réparation"_s,
        u"Matériel & sanitaire"_s,
        u"Cosmétique & Joaillerie"_s,
        u"Informatique & Électronique"_s,
        u"Billet de voyage et location"_s,
        u"Epicerie, Fruits & Boulangerie"_s,
        u"Salon de beauté"_s,
        u"Location"_s,
        u"Aluminium & Glass"_s,
        u"BTP"_s,
        u"Autres"_s,
    };
    return kCategories;
}

// Empty text returns before the digit check and counts as 0, "12500" gives 12500, and "12a" fails
// with BALANCE_NOT_DIGITS.
Result<qint64> ProfileAdd::openingBalance(const QString& text)
{
    if (text.isEmpty())
        return qint64(0);
    if (!text::isDigits(text))
        return Error{u"BALANCE_NOT_DIGITS"_s,
                     u"Le solde d'ouverture ne peut contenir que des chiffres."_s, 0};
    // The text is known to be digits here, so a missing value is reported as a matter of size:
    // twenty nines, for example, do not fit in a qint64.
    const std::optional<qint64> value = text::parseTypedWhole(text);
    if (!value)
        return ProfileStoring::balanceTooLarge();
    return *value;
}

Result<PersonalInformationModel> ProfileAdd::newProfile(const QString& category,
                                                        const QString& companyName,
                                                        const QString& phoneNumber,
                                                        const QString& openingBalanceText,
                                                        const QString& pictureUrl)
{
    // Parsed before the model is filled, so a bad amount yields only the error and never a
    // half-filled profile.
    const Result<qint64> balance = openingBalance(openingBalanceText);
    if (!balance)
        return balance.error();
    PersonalInformationModel profile;
    profile.phoneNumber = phoneNumber;
    profile.companyName = companyName;
    profile.pictureUrl = pictureUrl;
    profile.businessCategory = category;
    profile.language = QString();
    // The editing forms show and overwrite this same field under the label "Adresse", so a new
    // shop's address box starts with this text there.
    profile.countryName = u"Côte d'Ivoire"_s;
    profile.saleInvoiceCounter = 1;
    profile.purchaseInvoiceCounter = 1;
    profile.dueInvoiceCounter = 1;
    profile.shopOpeningBalance = balance.value();
    // A new shop has moved no money yet, so what remains equals what it opened with: "12500" puts
    // 12500 in both fields.
    profile.remainingShopBalance = balance.value();
    return profile;
}

ProfileAdd::ProfileAdd(AppContext& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_card(new QFrame)
    , m_category(new DropDown(u"Catégorie Business"_s, QString(), 55))
    , m_company(new FormField(u"Nom de l'entreprise"_s, u"Entrez le nom de votre entreprise"_s))
    , m_phone(new FormField(u"Numéro de téléphone"_s, u"Entrez le numéro de téléphone"_s,
                            FormField::Kind::Phone))
    , m_openingBalance(
          new FormField(u"Solde d'ouverture de la boutique"_s, u"Saisissez votre montant"_s))
    , m_continue(
          new ButtonGlobal(u"Continuer"_s, {theme::primary(), 8}, [this] { onContinueClicked(); }))
{
    setObjectName(u"profileAdd"_s);
    m_category->setItems(businessCategories());
    // Starts on the placeholder, so save() refuses the form until a category is picked.
    m_category->setValue(kNoCategory);
    m_company->setValidator(validators::required(u"Le nom de l'entreprise ne peut pas être vide"_s,
                                                 validators::Empty::NoText));
    m_phone->setValidator(validators::required(u"Le numéro de téléphone ne peut pas être vide"_s,
                                               validators::Empty::NoText));
    // Restricts the typing only; openingBalance() still checks the text, since it is a public
    // function that other forms call too.
    m_openingBalance->setDigitsOnly(true);

    m_card->setProperty("card", true);
    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(24, 20, 24, 24);
    cardLayout->setSpacing(16);
    cardLayout->addWidget(profileparts::logo(kLogoSize));
    cardLayout->addWidget(profileparts::divider());
    cardLayout->addWidget(m_category);
    cardLayout->addWidget(m_company);
    cardLayout->addWidget(m_phone);
    cardLayout->addWidget(m_openingBalance);
    cardLayout->addSpacing(4);
    cardLayout->addWidget(m_continue);

    auto* content = new QWidget;
    // With a resizable scroll area, this minimum is what brings up scroll bars: in a smaller
    // viewport the content keeps its size instead of squeezing the card.
    content->setMinimumSize(kMinPageWidth, kMinPageHeight);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(20, 20, 20, 20);
    contentLayout->addStretch(1);
    contentLayout->addWidget(m_card, 0, Qt::AlignHCenter);
    contentLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    QPalette palette = scroll->viewport()->palette();
    palette.setColor(QPalette::Window, theme::page());
    scroll->viewport()->setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

ProfileAdd::~ProfileAdd() = default;

void ProfileAdd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Measured on the top-level window, not on this widget: up to 939 the card is 477 wide, from
    // 940 it is half the window, so 1400 gives 700.
    const int windowWidth = window()->width();
    m_card->setFixedWidth(windowWidth < 940 ? 477 : windowWidth / 2);
}

void ProfileAdd::onContinueClicked()
{
    if (m_saving)
        return;
    // The coroutine runs at once up to its first suspension, so m_saving is already set when a
    // write is under way and this call returns.
    QCoro::Task<void> task = save();
    Q_UNUSED(task) // runs on by itself; it checks that the form still exists
}

QCoro::Task<void> ProfileAdd::save()
{
    // This and the field checks come before the busy notice and before m_saving is set, so a
    // refused form can be corrected and sent again straight away.
    if (m_category->value() == kNoCategory) {
        m_app.overlay.showError(u"Veuillez sélectionner la catégorie d'entreprise"_s);
        co_return;
    }
    // Covers just the two required fields; the opening balance may be empty and is checked in
    // newProfile().
    Form form{m_company, m_phone};
    if (!form.validate())
        co_return;

    Overlay& overlay = m_app.overlay;
    // Captures the overlay alone, not the form. It takes the busy notice down before the message
    // goes up.
    const auto fail = [&overlay](const Error& error) {
        overlay.dismiss();
        overlay.showMessageBar(error.message);
    };
    overlay.showBusy(u"Chargement..."_s);
    // Serves only as a check that there is a valid node to write to; add() below is given the
    // profile alone.
    const QString node = m_app.state.activeDatabaseId();
    if (!m_app.session.isSignedIn() || !StoreAddress::isValidNodeId(node)) {
        fail({u"NOT_SIGNED_IN"_s, u"Aucun compte n'est connecté."_s, 0});
        co_return;
    }
    const Result<PersonalInformationModel> profile =
        newProfile(m_category->value(), m_company->text(), m_phone->text(),
                   m_openingBalance->text(), defaultProfilePicture());
    if (!profile) {
        fail(profile.error());
        co_return;
    }

    m_saving = true;
    m_continue->setEnabled(false);
    // The page can be closed and deleted while the write is awaited. No member may be touched
    // after the co_await until this pointer has been checked.
    const QPointer<ProfileAdd> self(this);
    const Result<Done> stored = co_await m_app.factory.profile().add(profile.value());
    if (!self)
        co_return;
    // Released before the result is looked at, so that after a failure the form can be sent again
    // with its input intact.
    m_saving = false;
    m_continue->setEnabled(true);
    if (!stored) {
        fail(stored.error());
        co_return;
    }
    // Reached only after a successful write; the provider is refreshed before the dashboard opens.
    overlay.showSuccess(u"Ajouté avec succès!"_s);
    m_app.providers.profileDetailsProvider.refresh();
    m_app.router.push(u"/dashBoard"_s);
}

} // namespace tq
