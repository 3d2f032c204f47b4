/*
 * Two full-page messages share one private widget that centres a text over a button leading to
 * "/login". Each public page only fills itself with that widget and passes its own text and button
 * label. The button reaches the router through a guarded pointer, so a click after the router is
 * destroyed does nothing.
 */
#include "ui/shell/fallback_pages.h"

#include "ui/shell/router.h"
#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq {

namespace {

// A centred message above a grey button 30 % of the window wide that leads to "/login".
class MessagePage final : public QWidget {
public:
    MessagePage(Router& router, const QString& message, const QString& label, QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addStretch();
        auto* text = plaintext::label(message, this);
        text->setAlignment(Qt::AlignCenter);
        text->setFont(theme::font(theme::manrope(), 18, QFont::DemiBold));
        layout->addWidget(text);
        layout->addSpacing(20);
        QPointer<Router> to(&router);
        // Made without a parent: adding it to the layout below hands it to this page, which then
        // owns it.
        m_button = new ButtonGlobal(label, {theme::grey(), 8}, [to] {
            if (to)
                to->replace(u"/login"_s);
        });
        layout->addWidget(m_button, 0, Qt::AlignHCenter);
        layout->addStretch();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // Measured on the window but worked out again only when this page is resized. A window
        // 1000 wide gives 300; one 500 wide gives 150, raised to the least width of 160.
        m_button->setFixedWidth(qMax(160, window()->width() * 3 / 10));
    }

private:
    ButtonGlobal* m_button;
};

// `page` must not have a layout yet, since a widget takes only one.
QVBoxLayout* fill(QWidget* page, QWidget* content)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return layout;
}

} // namespace

SignInRequiredPage::SignInRequiredPage(Router& router, QWidget* parent)
    : QWidget(parent)
{
    fill(this, new MessagePage(router, u"Vous devez vous connecter."_s, u"Se connecter"_s, this));
}

RouteErrorPage::RouteErrorPage(Router& router, QWidget* parent)
    : QWidget(parent)
{
    fill(this, new MessagePage(router, u"ERREUR DETECTÉE..."_s, u"RETOUR"_s, this));
}

} // namespace tq
