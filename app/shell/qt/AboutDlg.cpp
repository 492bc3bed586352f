/*
 * Builds the About dialog: a large icon beside the program name and two version lines, with a
 * single OK button that accepts the dialog. Each version line is made by versionLine, which joins
 * a label and a version and shortens the text to 255 bytes without leaving a broken UTF-8
 * character. The two version labels are kept as members, so programVersionText and
 * driverVersionText return exactly what is shown, label and any shortening included.
 */
#include "app/shell/qt/AboutDlg.h"

#include "platform/framework/HelpKey.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Each line is "<label>: <version>" in a text of at most 256 characters (255 and the
// terminator).
QString versionLine(const char* label, const std::string& version)
{
    std::string text = std::string(label) + ": " + version;
    if (text.size() > 255) {
        // After the cut, trailing continuation bytes and then one lead byte are dropped. For
        // example, if a three-byte character starts at index 253, the cut keeps two of its bytes:
        // index 254 is popped by the loop and the lead byte at 253 by the check below, which
        // leaves 253 bytes.
        text.resize(255);
        // Never keep half of a UTF-8 character.
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.pop_back();
        if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
            text.pop_back();
    }
    return QString::fromStdString(text);
}

} // namespace

CAboutDlg::CAboutDlg(const std::string& applicationVersion, const std::string& driverVersion,
                     QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Harlune"));
    setObjectName(QStringLiteral("AboutHarlune"));
    // F1 in this dialog asks for help context HID_BASE_RESOURCE + IDD, which the help map sends to
    // the contents page.
    platform::framework::installHelpKey(
        this, [] { return platform::framework::HID_BASE_RESOURCE + IDD; });

    // The picture: the program's icon, drawn large.
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64));
    picture->setAlignment(Qt::AlignTop);

    m_programVersion = new QLabel(versionLine("Program Version", applicationVersion), this);
    m_driverVersion = new QLabel(versionLine("Driver Version", driverVersion), this);
    // The version lines can be selected with the mouse, so their text can be copied.
    m_programVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_driverVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("Harlune"), this));
    texts->addWidget(m_programVersion);
    texts->addWidget(m_driverVersion);
    texts->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

QString CAboutDlg::programVersionText() const
{
    // This is the shown text, "Program Version: " and the version, after any shortening by
    // versionLine.
    return m_programVersion->text();
}

QString CAboutDlg::driverVersionText() const
{
    return m_driverVersion->text();
}
