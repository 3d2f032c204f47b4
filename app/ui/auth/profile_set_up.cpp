/*
 * Edits the profile of an existing shop in two layouts. ProfileSetUp gives Responsive builders:
 * the two narrower slots get a TabletProfileSetUp, the widest a card built from ProfileSetUp's own
 * fields. Each layout fills its fields from its m_profile and has its own save(), which puts the
 * changes in a ProfileStoring::Edit and awaits the write together with that profile. The outcome
 * is shown through the app's overlay even if the form has gone by then. After a success the tablet
 * form opens the dashboard, while the desktop one stays where it is.
 */
#include "ui/auth/profile_set_up.h"

#include "provider/provider_scope.h"
#include "routine/profile_storing.h"
#include "routine/routine_factory.h"
#include "ui/auth/profile_add.h"
#include "ui/shell/app_context.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/overlay.h"
#include "ui/shell/picture_loader.h"
#include "ui/shell/picture_picker.h"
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

QLabel* title()
{
    auto* label = new QLabel(u"Modifier votre profil"_s);
    label->setFont(theme::font(theme::manrope(), 21, QFont::Bold));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A card at the top middle of a page that scrolls up and down on the light page colour.
QScrollArea* cardPage(QFrame* card)
{
    card->setProperty("card", true);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    // Centred across the page, while the stretch below takes the spare height and so holds the
    // card at the top.
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);
    // The colour is set on the viewport's palette, which the content widget inherits as its child;
    // setWidget() has turned on that widget's background filling.
    QPalette palette = scroll->viewport()->palette();
    palette.setColor(QPalette::Window, theme::page());
    scroll->viewport()->setPalette(palette);
    return scroll;
}

// For a page that has no layout yet: a QWidget holds a single layout, and Qt refuses a second one.
void fill(QWidget* page, QWidget* content)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

// The stored picture, once loaded, unless a file was picked meanwhile.
QCoro::Task<void> showStoredPicture(PictureLoader& pictures, QPointer<PicturePicker> picker,
                                    QString address)
{
    // The picker and the address are taken by value, so both live in the coroutine while it waits.
    // The loader is only referenced and must outlast the load. The picker may be deleted
    // meanwhile, which the QPointer shows as null.
    const QPixmap picture = co_await pictures.load(std::move(address));
    if (picker)
        picker->setStoredPicture(picture);
}

PicturePicker* picturePickerFor(AppContext& app, const QString& address)
{
    auto* picker = new PicturePicker(app.overlay);
    picker->setPictureAddress(address);
    // Returns the picker without waiting for the picture, so the form can be built and shown while
    // the load is still running.
    QCoro::Task<void> task = showStoredPicture(app.pictures, picker, address);
    Q_UNUSED(task) // runs on by itself; it checks that the picker still exists
    return picker;
}

void showFailure(Overlay& overlay, const Error& error)
{
    // The busy notice is dismissed first, then the message is shown; both save() routines report
    // their failures this way.
    overlay.dismiss();
    overlay.showMessageBar(error.message);
}

} // namespace

const QStringList& TabletProfileSetUp::categories()
{
    // A list of its own, apart from ProfileAdd::businessCategories(): a change to one does not
    // reach the other.
    static const QStringList kCategories = {
        u"Catégorie d'entreprise"_s, u"Mode"_s,
        u"Électronique"_s,           u"Magasin d'informatique"_s,
        u"Magasin de légumes"_s,     u"Boucherie"_s,
        u"Magasin de bonbons"_s,
    };
    return kCategories;
}

const QStringList& TabletProfileSetUp::languages()
{
    // save() stores the shown text itself, not an index or a code, so rewording an entry changes
    // what gets written to profiles.
    static const QStringList kLanguages = {
        u"Langue"_s, u"English"_s, u"Bengali"_s,  u"Hindi"_s,
        u"Urdu"_s,   u"Chinese"_s, u"Français"_s, u"Spanish"_s,
    };
    return kLanguages;
}

// m_picture reads m_profile.pictureUrl, so m_profile must stay declared before it; the moved-from
// parameter must not be used after that.
TabletProfileSetUp::TabletProfileSetUp(AppContext& app, PersonalInformationModel profile,
                                       QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_profile(std::move(profile))
    , m_card(new QFrame)
    , m_picture(picturePickerFor(app, m_profile.pictureUrl))
    , m_category(new DropDown(u"Catégorie Business"_s, QString(), 60))
    , m_company(new FormField(u"Nom de l'entreprise"_s, u"Entrez le nom de votre entreprise"_s))
    , m_phone(new FormField(u"Numéro de téléphone"_s, u"Entrez votre numéro de téléphone"_s,
                            FormField::Kind::Phone))
    , m_address(new FormField(u"Adresse"_s, u"Entrez votre adresse"_s, FormField::Kind::MultiLine))
    , m_language(new DropDown(u"Choisissez votre langue"_s, QString(), 60))
    , m_continue(
          new ButtonGlobal(u"Continuer"_s, {theme::primary(), 8}, [this] { onContinueClicked(); }))
{
    setObjectName(u"tabletProfileSetUp"_s);
    m_category->setItems(categories());
    m_category->setValue(m_profile.businessCategory);
    m_company->setText(m_profile.companyName);
    // The stored phone number is a JSON value, possibly a number. save() compares the field with
    // this same text form to see whether it was edited.
    m_phone->setText(recordjson::textForm(m_profile.phoneNumber));
    // The address box edits countryName, the field in which ProfileAdd::newProfile() puts "Côte
    // d'Ivoire".
    m_address->setText(m_profile.countryName);
    m_language->setItems(languages());
    m_language->setValue(m_profile.language);

    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(30, 24, 30, 30);
    layout->setSpacing(16);
    layout->addWidget(profileparts::logo(100));
    layout->addWidget(profileparts::divider());
    layout->addWidget(title());
    layout->addWidget(m_picture);
    layout->addWidget(m_category);
    layout->addWidget(m_company);
    layout->addWidget(m_phone);
    layout->addWidget(m_address);
    layout->addWidget(m_language);
    layout->addSpacing(4);
    layout->addWidget(m_continue);
    fill(this, cardPage(m_card));
}

TabletProfileSetUp::~TabletProfileSetUp() = default;

void TabletProfileSetUp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int windowWidth = window()->width();
    // Half the window from 940, else 477, then limited to this widget's width less the page's two
    // 20 margins, but never under 320. In a window of 1000 with this widget 500 wide, 500 is
    // wanted and 460 is used; a widget 340 wide gives 320.
    const int wanted = windowWidth < 940 ? 477 : windowWidth / 2;
    // A narrow window scrolls the form rather than cutting it.
    m_card->setFixedWidth(qMax(320, qMin(wanted, width() - 40)));
}

void TabletProfileSetUp::onContinueClicked()
{
    // The button is disabled during a write as well; this flag also stops a call that arrives by
    // another way.
    if (m_saving)
        return;
    QCoro::Task<void> task = save();
    Q_UNUSED(task) // runs on by itself; it checks that the form still exists
}

QCoro::Task<void> TabletProfileSetUp::save()
{
    ProfileStoring::Edit edit;
    edit.fields.insert(u"companyName"_s, m_company->text());
    // A stored number 123 whose text is left alone goes back as the number 123; typing 124 stores
    // the string "124".
    const QString phone = m_phone->text();
    // A phone number stored as a number stays one unless it was changed.
    edit.fields.insert(u"phoneNumber"_s, phone == recordjson::textForm(m_profile.phoneNumber)
                                             ? m_profile.phoneNumber
                                             : QJsonValue(phone));
    edit.fields.insert(u"countryName"_s, m_address->text());
    edit.fields.insert(u"businessCategory"_s, m_category->value());
    edit.fields.insert(u"language"_s, m_language->value());

    m_saving = true;
    m_continue->setEnabled(false);
    m_app.overlay.showBusy(u"Chargement..."_s);
    const QPointer<TabletProfileSetUp> self(this);
    // Held as a local reference because m_app belongs to the form, which may be deleted during the
    // await; the context itself is not owned by the form.
    AppContext& app = m_app;
    const Result<Done> saved = co_await app.factory.profile().edit(m_profile, std::move(edit));
    // Handled before the check on self, since it needs only the app: closing the form during the
    // write must not leave the busy notice up or skip the refresh.
    if (!saved) {
        showFailure(app.overlay, saved.error());
    } else {
        app.overlay.showSuccess(u"Ajouté avec succès!"_s);
        app.providers.profileDetailsProvider.refresh();
    }
    // Members are used from here on, so a deleted form ends the routine; nor does a form that has
    // gone open the dashboard.
    if (!self)
        co_return;
    m_saving = false;
    m_continue->setEnabled(true);
    if (saved)
        m_app.router.push(u"/dashBoard"_s);
}

// The builders capture this and read m_app and m_profile, so both must be initialised before any
// of them runs.
ProfileSetUp::ProfileSetUp(AppContext& app, PersonalInformationModel profile, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_profile(std::move(profile))
    , m_responsive(new Responsive([this] { return buildTablet(); },
                                  [this] { return buildTablet(); },
                                  [this] { return buildDesktop(); }))
{
    setObjectName(u"profileSetUp"_s);
    fill(this, m_responsive);
}

ProfileSetUp::~ProfileSetUp() = default;

TabletProfileSetUp* ProfileSetUp::tabletForm() const
{
    // Null while the desktop card is shown, as its page is a plain QWidget, and also while there
    // is no current view.
    return qobject_cast<TabletProfileSetUp*>(m_responsive->currentView());
}

QWidget* ProfileSetUp::buildTablet()
{
    // The form gets its own copy of the profile. It starts from the values held here, not from
    // text typed in the desktop layout.
    return new TabletProfileSetUp(m_app, m_profile);
}

QWidget* ProfileSetUp::buildDesktop()
{
    m_card = new QFrame;
    m_picture = picturePickerFor(m_app, m_profile.pictureUrl);
    m_company = new FormField(u"Nom de l'entreprise"_s, u"Entrez le nom de votre entreprise"_s);
    m_phone = new FormField(u"Numéro de téléphone"_s, u"Entrez votre numéro de téléphone"_s,
                            FormField::Kind::Phone);
    m_address = new FormField(u"Adresse"_s, u"Entrez votre adresse"_s);
    m_openingBalance = new FormField(u"Solde d'ouverture"_s, u"Saisissez votre montant"_s);
    m_continue =
        new ButtonGlobal(u"Continuer"_s, {theme::primary(), 8}, [this] { onContinueClicked(); });
    m_cancel = new ButtonGlobal(u"Annuler"_s, {theme::grey(), 8}, [this] { onCancelClicked(); });

    m_company->setText(m_profile.companyName);
    m_phone->setText(recordjson::textForm(m_profile.phoneNumber));
    // Shown for information only: save() leaves phoneNumber out of the edit, so a number stored as
    // a JSON number is not turned into text here.
    m_phone->setReadOnly(true);
    m_address->setText(m_profile.countryName);
    m_openingBalance->setText(QString::number(m_profile.shopOpeningBalance));
    // Digits only, as on the new-shop form: "12 500" would otherwise be saved as 0.
    m_openingBalance->setDigitsOnly(true);

    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(30, 20, 30, 30);
    layout->setSpacing(16);
    layout->addWidget(profileparts::logo(80));
    layout->addWidget(profileparts::divider());
    layout->addWidget(title());
    layout->addWidget(m_picture);
    layout->addWidget(m_company);
    layout->addWidget(m_phone);
    layout->addWidget(m_address);
    layout->addWidget(m_openingBalance);
    layout->addSpacing(4);
    layout->addWidget(m_continue);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);

    auto* page = new QWidget;
    fill(page, cardPage(m_card));
    // The page may be built after the last resize event, so its widths are set now instead of
    // waiting for the next one.
    fitDesktop();
    return page;
}

void ProfileSetUp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitDesktop();
}

void ProfileSetUp::fitDesktop()
{
    // m_card is null until buildDesktop() has run, and resize events can come earlier or with the
    // tablet form showing. The same function sets m_cancel before it calls this one, so a single
    // check covers both.
    if (!m_card)
        return;
    const int windowWidth = window()->width();
    m_card->setFixedWidth(windowWidth / 2);
    // Multiplied before dividing, because 3 / 10 alone is 0 in whole numbers: a window of 1400
    // gives 420 here and 700 for the card.
    m_cancel->setFixedWidth(windowWidth * 3 / 10);
}

void ProfileSetUp::onContinueClicked()
{
    if (m_saving)
        return;
    QCoro::Task<void> task = save();
    Q_UNUSED(task) // runs on by itself; it checks that the form still exists
}

void ProfileSetUp::onCancelClicked()
{
    // Pops only while this page is the router's current one; otherwise a late click would take
    // another page off.
    if (m_app.router.current() == this)
        m_app.router.pop();
}

QCoro::Task<void> ProfileSetUp::save()
{
    Overlay& overlay = m_app.overlay;
    overlay.showBusy(u"Chargement..."_s);
    // The same rules as for a new shop: an empty field means 0, and a bad amount ends here, before
    // m_saving is set, so the button stays usable.
    const Result<qint64> balance = ProfileAdd::openingBalance(m_openingBalance->text());
    if (!balance) {
        showFailure(overlay, balance.error());
        co_return;
    }
    ProfileStoring::Edit edit;
    edit.fields.insert(u"companyName"_s, m_company->text());
    edit.fields.insert(u"countryName"_s, m_address->text());
    // The balance travels in its own member, not among the named fields; the tablet form never
    // sets it.
    edit.openingBalance = balance.value();

    m_saving = true;
    m_continue->setEnabled(false);
    const QPointer<ProfileSetUp> self(this);
    AppContext& app = m_app;
    const Result<Done> saved = co_await app.factory.profile().edit(m_profile, std::move(edit));
    if (!saved) {
        showFailure(app.overlay, saved.error());
    } else {
        app.overlay.showSuccess(u"Ajouté avec succès"_s, 1000);
        app.providers.profileDetailsProvider.refresh();
    }
    // The outcome has already been shown through app, which outlives the form; only the form's own
    // state remains to be reset. The page stays open, so the button has to work again after a
    // success too.
    if (!self)
        co_return;
    m_saving = false;
    m_continue->setEnabled(true);
}

} // namespace tq
