#include "ui/shell/payment_parts.h"

#include "ui/shell/shared_widgets.h"
#include "ui/shell/text_widgets.h"
#include "ui/shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tq::paymentparts {

QHBoxLayout* titleRow(const QString& title, QToolButton*& close)
{
    auto* row = new QHBoxLayout;
    auto* label = plaintext::label(title);
    label->setFont(theme::font(theme::manrope(), 20, QFont::Bold));
    close = new QToolButton;
    close->setObjectName(u"closeButton"_s);
    close->setAutoRaise(true);
    close->setIcon(theme::icon(theme::Glyph::Close, theme::textDark()));
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(close);
    return row;
}

QLabel* caption(const QString& text)
{
    auto* label = plaintext::label(text);
    label->setFont(theme::font(theme::manrope(), 15));
    label->setFixedWidth(200);
    return label;
}

QLineEdit* amountField(const QString& hint, bool readOnly, int width)
{
    auto* line = new QLineEdit;
    line->setPlaceholderText(hint);
    line->setReadOnly(readOnly);
    if (width > 0)
        line->setFixedWidth(width);
    else
        line->setMinimumWidth(260);
    line->setFixedHeight(40);
    return line;
}

QPushButton* actionButton(const QString& label, const QColor& colour)
{
    auto* button = new QPushButton(label);
    button->setFixedSize(130, 44);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::font(theme::manrope(), 15, QFont::Bold));
    button->setStyleSheet(u"QPushButton { background: %1; color: white; border: none; "
                          u"border-radius: 8px; } QPushButton:disabled { background: %2; }"_s.arg(
                              colour.name(), theme::grey().name()));
    return button;
}

QStringList paymentMethods()
{
    return {u"Espèce (Cash)"_s, u"Virement bancaire"_s, u"Carte de crédit ou de débit"_s,
            u"Paiment Mobile"_s, u"Chèque"_s};
}

ProfilePages::ProfilePages(QWidget* content, QWidget* parent)
    : QStackedWidget(parent)
    , m_failure(failureView(QString()))
{
    addWidget(loadingView());
    addWidget(m_failure);
    addWidget(content);
}

void ProfilePages::follow(const Provider<PersonalInformationModel>& profile)
{
    if (profile.data() != nullptr) {
        setCurrentIndex(2);
    } else if (profile.state() == ProviderBase::State::Error) {
        m_failure->setText(profile.error().message);
        setCurrentIndex(1);
    } else {
        setCurrentIndex(0);
    }
}

} // namespace tq::paymentparts
