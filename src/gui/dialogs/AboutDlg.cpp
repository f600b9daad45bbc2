#include "gui/dialogs/AboutDlg.h"

#include <QLabel>
#include <QWidget>
#include <string>

#include "core/branding/BrandingTexts.h"
#include "gui/Branding.h"
#include "gui/DialogBuilder.h"
#include "gui/Resource.h"
#include "gui/listctrl/LogFont.h"

// The icon is compiled into the library; a static library needs its
// resources registered by name (registering twice is harmless).
static void InitAboutResources() {
    Q_INIT_RESOURCE(velkarn);
}

namespace velkarn {

namespace {

using namespace res;

// Dialog template 280: 251 by 190 dialog units, controls in template order.
// Three frames one below the other (title, co-brand, notice), the build date
// under them at the left and OK at the right.
constexpr ControlTemplate kTemplate[] = {
    {ControlKind::Icon, IDC_STATIC_ABOUT_ICON, u":/icons/app32.png", 14, 16, 21, 20},
    {ControlKind::DefPushButton, ID_OK, u"OK", 194, 169, 50, 14},
    {ControlKind::Label, IDC_STATIC_PRODUCT_NAME, u"<Product Name>", 44, 13, 193, 14},
    {ControlKind::LabelMultiline, IDC_STATIC_COPYRIGHT, u"<Copyright>", 44, 30, 193, 18},
    {ControlKind::Label, IDC_STATIC_COBRAND_NAME, u"<Co-brand Name>", 14, 78, 223, 8},
    {ControlKind::Label, IDC_STATIC_BROUGHT_BY, u"Brought to you by", 14, 66, 223, 8},
    {ControlKind::LabelMultiline, IDC_STATIC_NOTICE, u"<Registered To>", 14, 106, 223, 50},
    {ControlKind::GroupBox, IDC_STATIC_TITLE_GROUP, u"", 7, 6, 237, 48},
    {ControlKind::GroupBox, IDC_STATIC_COBRAND_GROUP, u"", 7, 57, 237, 36},
    {ControlKind::GroupBox, IDC_STATIC_NOTICE_GROUP, u"", 7, 96, 237, 66},
    {ControlKind::Label, IDC_STATIC_VERSION_DATE, u"<Version Date>", 7, 172, 150, 8},
};

// A modal frame with title bar and window menu; no other buttons.
constexpr DialogFrame kFrame = {IDD_ABOUTBOX, u"About", kTemplate, 251, 190};

// The title line's font: Arial, bold, a character cell 20 pixels high, and a
// Roman face where Arial is missing.
LogFont ProductNameLogFont() {
    LogFont lf;
    lf.lfHeight = 20;
    lf.lfWeight = 700;
    lf.lfCharSet = 0;            // ANSI
    lf.lfPitchAndFamily = 0x10;  // default pitch, Roman family
    lf.lfFaceName = "Arial";
    return lf;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CFixedDialog(parent, Ending::AcceptedByOk) {
    // The icon control needs its resource before the controls are made.
    InitAboutResources();
    m_font.CreateFontIndirect(ProductNameLogFont());
    BuildFrame(kFrame);
}

bool CAboutDlg::OnCommand(int nID) {
    if (nID != ID_OK)
        return false;
    accept();
    return true;
}

CAboutDlg::~CAboutDlg() {
    m_font.DeleteObject();
}

void CAboutDlg::setVisible(bool visible) {
    if (visible && !m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

bool CAboutDlg::OnInitDialog() {
    // Every descendant, not only the direct children. Only static texts take
    // part, and only a text equal to a placeholder, letter case included:
    // a button or a frame that happens to show one keeps it. Each text is
    // deciphered afresh for each control that shows it.
    for (QWidget* child : findChildren<QWidget*>()) {
        auto* label = qobject_cast<QLabel*>(child);
        if (!label)
            continue;
        const QString text = label->text();
        if (text == u"<Product Name>") {
            label->setText(BrandingText(branding::GetProductName()));
            label->setFont(m_font.GetQFont());
        } else if (text == u"<Copyright>") {
            label->setText(BrandingText(branding::GetCopyright()));
        } else if (text == u"<Co-brand Name>") {
            label->setText(BrandingText(branding::GetCoBrandName()));
        } else if (text == u"<Registered To>") {
            label->setText(
                BrandingText(branding::GetNoticeText1() + "\n\n" + branding::GetNoticeText2()));
        } else if (text == u"<Version Date>") {
            label->setText(BrandingText("Build Date: " + branding::GetVersionDate()));
        }
    }
    return true;
}

}  // namespace velkarn
