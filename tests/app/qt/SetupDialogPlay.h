#pragma once

#include "driver/ui/SetupDialogWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// Counts the driver's "Configure Hardware" dialogs shown while it lives. A dialog past the
// `expected` count is cancelled as it shows, so a test that gets one too many fails instead of
// waiting for an answer.
class SetupDialogWatch : public QObject
{
public:
    explicit SetupDialogWatch(int expected = 1) : m_expected(expected)
    {
        qApp->installEventFilter(this);
    }
    ~SetupDialogWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = dynamic_cast<driver::ui::SetupDialogWindow*>(watched);
        if (event->type() != QEvent::Show || dialog == nullptr)
            return false;
        if (++shown > m_expected)
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        return false;
    }

private:
    int m_expected;
};

// Chooses the entry of the dialog's list that reads `text`, as the user picks it.
inline void chooseSetupEntry(driver::ui::SetupDialogWindow& dialog, driver::core::SetupList list,
                             const char* text)
{
    QComboBox* box = dialog.list(list);
    ASSERT_NE(box, nullptr);
    const int index = box->findText(QString::fromLatin1(text));
    ASSERT_GE(index, 0) << text;
    box->setCurrentIndex(index);
}

// Clicks the dialog's OK or Cancel button.
inline void clickSetupButton(driver::ui::SetupDialogWindow& dialog,
                             QDialogButtonBox::StandardButton which)
{
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QAbstractButton* button = buttons->button(which);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
}
