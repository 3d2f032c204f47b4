/*
 * Builds a modal dialog that asks for one name, and for a category also six yes/no boxes, and
 * stores the answer through the product repository. A table of texts for each kind sets the title,
 * width and messages, so the kinds share one constructor and one submit coroutine. Submitting
 * checks the name against the taken keys, writes it, reloads the provider of that kind, and only
 * then emits the new entry and closes. The taken keys come from the opener through setTakenKeys();
 * without them the field refuses only an empty name, and a duplicate shows up when the repository
 * refuses it.
 */
#include "ui/product/choice_pop_up.h"

#include "core/text.h"
#include "provider/provider_scope.h"
#include "repository/product_repo.h"
#include "ui/product/product_checks.h"
#include "ui/product/product_form_parts.h"
#include "ui/shell/app_context.h"
#include "ui/shell/form_kit.h"
#include "ui/shell/overlay.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// What differs between the kinds in wording and width. `empty` and `taken` are the errors of the
// name field; `busy` is what the overlay shows while submit() waits for the store.
struct KindTexts {
    QString title;
    int width;
    QString caption; // above the field; "" for none
    QString label;
    QString hint;
    QString empty;
    QString taken;
    QString busy;
};

// The tables are built on first use and live until the program ends, so callers may keep the
// returned reference. Category leaves the switch by break and takes the last return, which gives
// each path a value.
const KindTexts& textsOf(ChoicePopUp::Kind kind)
{
    static const KindTexts unit = {u"Ajouter une unité"_s,
                                   450,
                                   QString(),
                                   u"Nom de l'unité"_s,
                                   u"Entrez le nom de l'unité"_s,
                                   u"Le nom de l'unité est requis."_s,
                                   u"L'unité existe déjà."_s,
                                   u"Ajout d'unités"_s};
    static const KindTexts brand = {u"Ajouter la marque"_s,
                                    600,
                                    u"Marque"_s,
                                    u"Marque"_s,
                                    u"Entrez le nom de la marque"_s,
                                    u"Le nom de marque est requis."_s,
                                    u"La marque existe déjà."_s,
                                    u"Ajout de la marque"_s};
    static const KindTexts category = {u"Ajouter la catégorie des articles"_s,
                                       600,
                                       u"Description"_s,
                                       u"Nom de catégorie"_s,
                                       u"Entrez le nom de la catégorie"_s,
                                       u"Le nom de catégorie est requis."_s,
                                       u"La catégorie existe déjà"_s,
                                       u"Ajout de catégorie"_s};
    switch (kind) {
    case ChoicePopUp::Kind::Unit:
        return unit;
    case ChoicePopUp::Kind::Brand:
        return brand;
    case ChoicePopUp::Kind::Category:
        break;
    }
    return category;
}

} // namespace

ChoicePopUp::ChoicePopUp(AppContext& app, Kind kind, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_kind(kind)
    , m_name(new FormField(textsOf(kind).label, textsOf(kind).hint))
    , m_submit(productform::actionButton(u"Soumettre"_s, theme::success()))
{
    const KindTexts& texts = textsOf(kind);
    setObjectName(u"choicePopUp"_s);
    setWindowTitle(texts.title);
    setModal(true);
    // Only the unit pop-up gives way to a tap outside it.
    if (kind == Kind::Unit)
        setWindowFlags(Qt::Popup);
    // The unit's 450 less the two side margins of 24 leaves 402, just enough for the name field's
    // fixed 400. A wider margin or a narrower pop-up would no longer hold the field.
    setFixedWidth(texts.width);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);
    column->addLayout(productform::dialogTitleRow(this, texts.title, [this] { clearAndClose(); }));
    column->addWidget(dividerLine());
    if (!texts.caption.isEmpty()) {
        auto* caption = new QLabel(texts.caption);
        caption->setFont(theme::font(theme::manrope(), 15, QFont::Bold));
        column->addWidget(caption);
    }
    m_name->setFixedWidth(400);
    column->addWidget(m_name, 0, kind == Kind::Unit ? Qt::AlignHCenter : Qt::AlignLeft);
    if (kind == Kind::Category) {
        auto* heading = new QLabel(u"Sélectionner des variations:"_s);
        heading->setFont(theme::font(theme::manrope(), 15, QFont::Bold));
        column->addWidget(heading);
        auto* boxes = new QGridLayout;
        boxes->setHorizontalSpacing(40);
        const QStringList names = {u"Taille"_s,   u"Couleur"_s, u"Poids"_s,
                                   u"Capacité"_s, u"Type"_s,    u"Garantie"_s};
        // Fills two columns row by row: box 3, "Capacité", goes to row 3 / 2 = 1, column 3 % 2 =
        // 1. variations() reads the boxes by index, so a change to the order of the names must be
        // made there too.
        for (int i = 0; i < names.size(); ++i) {
            auto* box = new QCheckBox(names.at(i));
            box->setFont(theme::font(theme::manrope(), 14));
            m_boxes.append(box);
            boxes->addWidget(box, i / 2, i % 2);
        }
        column->addLayout(boxes);
    }

    m_name->setValidator(validators::firstOf({
        productchecks::required(texts.empty),
        [this, taken = texts.taken](const QString& text) {
            // The check is built anew from m_keys at each validation, so keys set by
            // setTakenKeys() or appended by submit() count at once, without setting the validator
            // again.
            return productchecks::notTaken(m_keys, taken)(text);
        },
    }));

    column->addWidget(dividerLine());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = productform::actionButton(u"Annuler"_s, theme::danger());
    connect(cancel, &QPushButton::clicked, this, &ChoicePopUp::clearAndClose);
    connect(m_submit, &QPushButton::clicked, this, &ChoicePopUp::onSubmitClicked);
    buttons->addWidget(cancel);
    buttons->addWidget(m_submit);
    column->addLayout(buttons);
    confirmOnEnter(this, m_submit);
}

ChoicePopUp::~ChoicePopUp() = default;

// Units and brands have no boxes and get the defaults, all false. For a category, box 0 fills
// `size`, box 1 `color` and so on, in the order in which the struct declares its members.
ChoicePopUp::Variations ChoicePopUp::variations() const
{
    if (m_boxes.size() != 6)
        return {};
    return {m_boxes.at(0)->isChecked(), m_boxes.at(1)->isChecked(), m_boxes.at(2)->isChecked(),
            m_boxes.at(3)->isChecked(), m_boxes.at(4)->isChecked(), m_boxes.at(5)->isChecked()};
}

// Empties the form before closing, unlike a tap outside the unit pop-up, which does not come
// through here. submit() ends here too, so the dialog's result is Rejected even after a success;
// added() is what tells the opener that an entry was stored.
void ChoicePopUp::clearAndClose()
{
    m_name->setText(QString());
    m_name->clearError();
    for (QCheckBox* box : std::as_const(m_boxes))
        box->setChecked(false);
    reject();
}

// Copies the name, the boxes and the context reference into locals before the first wait, because
// the pop-up may be destroyed while the store works. After each co_await, `self` must be tested
// before a member is touched.
QCoro::Task<bool> ChoicePopUp::submit()
{
    if (m_saving || !m_name->check().isEmpty())
        co_return false;
    const QString name = m_name->text().trimmed();
    const Variations chosen = variations();
    AppContext& app = m_app;
    ProductRepo& repo = app.providers.productRepo;
    QPointer<ChoicePopUp> self(this);
    m_saving = true;
    app.overlay.showBusy(textsOf(m_kind).busy);
    // Starts as an error only because it needs a value; each case of the switch overwrites it.
    Result<QString> stored = Error{};
    switch (m_kind) {
    case Kind::Unit: {
        // The built-in units go along as duplicate keys, so that the repository can compare the
        // new name with them as well.
        QStringList offered;
        for (const QString& unit : productchecks::builtInUnits())
            offered.append(text::duplicateKey(unit));
        QCoro::Task<Result<QString>> adding = repo.addUnit(UnitModel{.unitName = name}, offered);
        stored = co_await adding;
        break;
    }
    case Kind::Brand: {
        QCoro::Task<Result<QString>> adding = repo.addBrand(BrandsModel{.brandName = name});
        stored = co_await adding;
        break;
    }
    case Kind::Category: {
        CategoryModel category{.categoryName = name,
                               .size = chosen.size,
                               .color = chosen.color,
                               .weight = chosen.weight,
                               .capacity = chosen.capacity,
                               .type = chosen.type,
                               .warranty = chosen.warranty};
        QCoro::Task<Result<QString>> adding = repo.addCategory(category);
        stored = co_await adding;
        break;
    }
    }
    // The pop-up is gone: the caller still learns whether the entry was stored, but there is no
    // field to mark and nobody to emit to.
    if (self.isNull())
        co_return stored.ok();
    m_saving = false;
    if (!stored) {
        // The store knew the name although the field's check had passed. Adding its key to m_keys
        // makes the second check() fail with the "taken" text, and the pop-up stays open for
        // another name.
        if (ProductRepo::isDuplicateName(stored.error())) {
            app.overlay.dismiss();
            m_keys.append(text::duplicateKey(name));
            m_name->check();
        } else {
            app.overlay.showError(u"Erreur"_s);
        }
        co_return false;
    }
    // The three providers have different types, so each is cast to the shared base to let one
    // reload() call serve them all.
    ProviderBase& provider =
        m_kind == Kind::Unit    ? static_cast<ProviderBase&>(app.providers.unitProvider)
        : m_kind == Kind::Brand ? static_cast<ProviderBase&>(app.providers.brandProvider)
                                : static_cast<ProviderBase&>(app.providers.categoryProvider);
    // The reload is awaited before added() is emitted, so that the form chooses the name from a
    // list read after the write.
    QCoro::Task<void> reloading = provider.reload();
    co_await reloading;
    // The entry is already stored, so the answer is true even though nobody is left to choose it.
    if (self.isNull())
        co_return true;
    Q_EMIT added(name, chosen);
    app.overlay.showSuccess(u"Ajouté avec succès"_s);
    clearAndClose();
    co_return true;
}

void ChoicePopUp::onSubmitClicked()
{
    QCoro::Task<bool> running = submit();
    Q_UNUSED(running) // runs on by itself; it checks that the pop-up still exists
}

} // namespace tq
