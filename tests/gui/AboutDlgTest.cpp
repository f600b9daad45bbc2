/*
 * Checks the About dialog in two states: as constructed, when its labels still hold placeholder
 * texts, and after show(), when the branding texts have taken their place. Replacements() builds
 * the expected branding texts from the branding getters, so those wordings are not spelled out
 * here. A control is found by its resource identifier's name, which is also its Qt object name,
 * and the helpers lead from identifier to widget to text. Tests that look at replaced texts must
 * call show() first, and controls added by a test must be in the dialog before that call. Each
 * test builds its own dialog, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "core/branding/BrandingTexts.h"
#include "gui/DialogUnits.h"
#include "gui/Resource.h"
#include "gui/dialogs/AboutDlg.h"

namespace velkarn {
namespace {

namespace br = velkarn::branding;

QString Name(res::ResourceId id) {
    return QString::fromLatin1(id.name);
}

// Passes the length along with the pointer, so a zero byte inside the string would not cut the
// text short.
QString Utf8(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Searches the whole subtree, not just direct children, and returns null if no descendant of type
// T has the name. Callers that dereference the result at once rely on the control being there.
template <typename T>
T* Child(const QWidget& parent, res::ResourceId id) {
    return parent.findChild<T*>(Name(id));
}

QString LabelText(const QWidget& parent, res::ResourceId id) {
    const QLabel* label = Child<QLabel>(parent, id);
    // A missing label yields a text that no expectation here equals, so the comparison fails with
    // a readable message instead of a null dereference.
    return label ? label->text() : QStringLiteral("(no such label)");
}

// What each placeholder of the template becomes: the deciphered texts.
struct Replacement {
    res::ResourceId id;
    // Used only to label a failure message; the lookup goes by id.
    const char* placeholder;
    QString text;
};

std::vector<Replacement> Replacements() {
    using namespace res;
    // The notice label shows two branding texts in one, with an empty line between them, so both
    // newlines belong to the expected text.
    return {
        {IDC_STATIC_PRODUCT_NAME, "<Product Name>", Utf8(br::GetProductName())},
        {IDC_STATIC_COPYRIGHT, "<Copyright>", Utf8(br::GetCopyright())},
        {IDC_STATIC_COBRAND_NAME, "<Co-brand Name>", Utf8(br::GetCoBrandName())},
        {IDC_STATIC_NOTICE, "<Registered To>",
         Utf8(br::GetNoticeText1() + "\n\n" + br::GetNoticeText2())},
        {IDC_STATIC_VERSION_DATE, "<Version Date>", QStringLiteral("Build Date: 10.06.02")},
    };
}

// The dialog is not shown in this test, because showing it would replace the placeholders that are
// to be compared.
TEST(AboutDlg, TemplateHoldsItsControlsInOrderWithPlaceholdersOnly) {
    CAboutDlg dlg;
    using namespace res;
    struct Expected {
        ResourceId id;
        const char* className;
        const char* text;
    };
    const std::vector<Expected> expected = {
        {IDC_STATIC_ABOUT_ICON, "QLabel", ""},
        {ID_OK, "QPushButton", "OK"},
        {IDC_STATIC_PRODUCT_NAME, "QLabel", "<Product Name>"},
        {IDC_STATIC_COPYRIGHT, "QLabel", "<Copyright>"},
        {IDC_STATIC_COBRAND_NAME, "QLabel", "<Co-brand Name>"},
        {IDC_STATIC_BROUGHT_BY, "QLabel", "Brought to you by"},
        {IDC_STATIC_NOTICE, "QLabel", "<Registered To>"},
        {IDC_STATIC_TITLE_GROUP, "QGroupBox", ""},
        {IDC_STATIC_COBRAND_GROUP, "QGroupBox", ""},
        {IDC_STATIC_NOTICE_GROUP, "QGroupBox", ""},
        {IDC_STATIC_VERSION_DATE, "QLabel", "<Version Date>"},
    };
    // children() lists the controls in creation order, so the index can be compared with the
    // template position. The cast drops children that are not widgets. Raising or lowering a
    // control would move it in this list.
    std::vector<QWidget*> widgets;
    for (QObject* child : dlg.children())
        if (auto* w = qobject_cast<QWidget*>(child))
            widgets.push_back(w);
    // A fatal check, because the loop below indexes widgets up to the size of expected.
    ASSERT_EQ(widgets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QWidget* w = widgets[i];
        EXPECT_EQ(w->objectName(), Name(expected[i].id)) << "position " << i;
        EXPECT_STREQ(w->metaObject()->className(), expected[i].className) << expected[i].id.name;
        const QString text = QString::fromUtf8(expected[i].text);
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(b->text(), text);
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), text);
        }
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            EXPECT_EQ(g->title(), text);
        }
    }
    EXPECT_EQ(dlg.objectName(), Name(IDD_ABOUTBOX));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About"));
    EXPECT_TRUE(Child<QPushButton>(dlg, ID_OK)->isDefault());
    const QLabel* icon = Child<QLabel>(dlg, IDC_STATIC_ABOUT_ICON);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(icon->size(), QSize(32, 32));
    // The expected size is computed from the dialog's own font, so it follows the font in use
    // instead of fixing a pixel count. Equal minimum and maximum sizes then mean the dialog cannot
    // be resized.
    const DialogUnits du(dlg.font());
    EXPECT_EQ(dlg.minimumSize(), QSize(du.X(251), du.Y(190)));
    EXPECT_EQ(dlg.maximumSize(), dlg.minimumSize());
}

TEST(AboutDlg, ControlsAreArrangedAsTheTemplateLaysThemOut) {
    CAboutDlg dlg;
    dlg.show();
    using namespace res;
    // geometry() is relative to the parent widget. The rectangles can be compared with each other
    // because these controls are all direct children of the dialog.
    auto geo = [&](ResourceId id) { return Child<QWidget>(dlg, id)->geometry(); };
    // Three frames across the dialog, one below the other.
    const QRect title = geo(IDC_STATIC_TITLE_GROUP);
    const QRect cobrand = geo(IDC_STATIC_COBRAND_GROUP);
    const QRect notice = geo(IDC_STATIC_NOTICE_GROUP);
    for (const QRect& group : {cobrand, notice}) {
        EXPECT_EQ(group.left(), title.left());
        EXPECT_EQ(group.width(), title.width());
    }
    // QRect::bottom() is the last row inside the rectangle: a frame with top 10 and height 20 has
    // bottom 29. The next frame may therefore start at 30 and touch it, but not overlap it.
    EXPECT_GT(cobrand.top(), title.bottom());
    EXPECT_GT(notice.top(), cobrand.bottom());
    // Each text stands in its frame; "Brought to you by" above the co-brand name.
    for (const auto& [id, group] :
         {std::pair{IDC_STATIC_ABOUT_ICON, title}, std::pair{IDC_STATIC_PRODUCT_NAME, title},
          std::pair{IDC_STATIC_COPYRIGHT, title}, std::pair{IDC_STATIC_BROUGHT_BY, cobrand},
          std::pair{IDC_STATIC_COBRAND_NAME, cobrand}, std::pair{IDC_STATIC_NOTICE, notice}})
        EXPECT_TRUE(group.contains(geo(id))) << id.name;
    EXPECT_LT(geo(IDC_STATIC_BROUGHT_BY).bottom(), geo(IDC_STATIC_COBRAND_NAME).top());
    EXPECT_LT(geo(IDC_STATIC_PRODUCT_NAME).bottom(), geo(IDC_STATIC_COPYRIGHT).top());
    EXPECT_GT(geo(IDC_STATIC_PRODUCT_NAME).left(), geo(IDC_STATIC_ABOUT_ICON).right());
    // Under the frames the build date at the left and OK at the right.
    const QRect date = geo(IDC_STATIC_VERSION_DATE);
    const QRect ok = geo(ID_OK);
    EXPECT_GT(date.top(), notice.bottom());
    EXPECT_GT(ok.top(), notice.bottom());
    EXPECT_EQ(date.left(), title.left());
    EXPECT_EQ(ok.right(), title.right());
    EXPECT_LT(date.right(), ok.left());
    EXPECT_LE(ok.bottom(), dlg.height());
}

TEST(AboutDlg, ShowsTheDecipheredTextsInPlaceOfThePlaceholders) {
    CAboutDlg dlg;
    dlg.show();
    for (const Replacement& r : Replacements()) {
        EXPECT_EQ(LabelText(dlg, r.id), r.text) << r.placeholder;
        // Label and expectation come from the same getter, so they would also agree on an empty or
        // undeciphered text. This check and the next look at the text itself.
        EXPECT_FALSE(r.text.isEmpty()) << r.placeholder;
        EXPECT_FALSE(r.text.contains(QLatin1Char('~'))) << r.placeholder;
    }
    EXPECT_EQ(LabelText(dlg, res::IDC_STATIC_BROUGHT_BY), QStringLiteral("Brought to you by"));

    // The product name alone is in the bold font, a cell 20 pixels high.
    const QLabel* name = Child<QLabel>(dlg, res::IDC_STATIC_PRODUCT_NAME);
    EXPECT_EQ(name->font(), dlg.ProductNameFont().GetQFont());
    EXPECT_TRUE(QFontInfo(name->font()).bold());
    // A positive lfHeight asks for the height of the character cell, ascent plus descent, and
    // QFontMetrics::height() measures the same thing. That is why 20 is expected here and in the
    // LogFont below.
    EXPECT_EQ(QFontMetrics(name->font()).height(), 20);
    EXPECT_FALSE(Child<QLabel>(dlg, res::IDC_STATIC_COPYRIGHT)->font().bold());
    const LogFont& lf = dlg.ProductNameFont().GetLogFont();
    EXPECT_EQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfHeight, 20);

    // The texts are put in once; showing the box again changes nothing.
    dlg.hide();
    // Puts a placeholder back by hand. If the replacement ran on each show, this label would turn
    // into the product name.
    Child<QLabel>(dlg, res::IDC_STATIC_COPYRIGHT)->setText(QStringLiteral("<Product Name>"));
    dlg.show();
    EXPECT_EQ(LabelText(dlg, res::IDC_STATIC_COPYRIGHT), QStringLiteral("<Product Name>"));
}

// The walk visits every descendant but changes only static texts whose text
// is a placeholder exactly.
TEST(AboutDlg, LeavesOtherControlsAndOtherlyCasedPlaceholdersAlone) {
    CAboutDlg dlg;
    // The extra controls are created before show(), so the walk meets them. The dialog is their
    // parent and deletes them.
    auto* button = new QPushButton(QStringLiteral("<Product Name>"), &dlg);
    auto* frame = new QGroupBox(QStringLiteral("<Copyright>"), &dlg);
    auto* lowerCase = new QLabel(QStringLiteral("<product name>"), &dlg);
    auto* padded = new QLabel(QStringLiteral(" <Co-brand Name>"), &dlg);
    // Two statics with one placeholder, the second deep inside a frame.
    auto* twin = new QLabel(QStringLiteral("<Product Name>"), &dlg);
    // Puts the two nested labels two levels down, dialog to frame to inner, so a walk over direct
    // children alone would miss them.
    auto* inner = new QWidget(frame);
    auto* nested = new QLabel(QStringLiteral("<Version Date>"), inner);
    auto* nestedTwin = new QLabel(QStringLiteral("<Product Name>"), inner);
    dlg.show();

    EXPECT_EQ(button->text(), QStringLiteral("<Product Name>"));
    EXPECT_EQ(frame->title(), QStringLiteral("<Copyright>"));
    EXPECT_EQ(lowerCase->text(), QStringLiteral("<product name>"));
    EXPECT_EQ(padded->text(), QStringLiteral(" <Co-brand Name>"));
    // The bold font goes with the replacement, so a label whose text is left alone must keep its
    // font too.
    EXPECT_FALSE(lowerCase->font().bold());

    const QString productName = Utf8(br::GetProductName());
    for (const QLabel* label : {twin, nestedTwin}) {
        EXPECT_EQ(label->text(), productName);
        EXPECT_EQ(label->font(), dlg.ProductNameFont().GetQFont());
    }
    EXPECT_EQ(nested->text(), QStringLiteral("Build Date: 10.06.02"));
    EXPECT_EQ(LabelText(dlg, res::IDC_STATIC_PRODUCT_NAME), productName);
}

TEST(AboutDlg, OkEscapeAndTheCloseBoxEndIt) {
    // 0 clicks OK, 1 presses Escape and 2 closes the window. Each way gets a new dialog, since the
    // result and the hidden state of the last one would carry over.
    for (const int way : {0, 1, 2}) {
        CAboutDlg dlg;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        if (way == 0)
            QTest::mouseClick(Child<QPushButton>(dlg, res::ID_OK), Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            dlg.close();
        EXPECT_FALSE(dlg.isVisible()) << way;
        // QDialog treats Escape and closing the window alike as a rejection, so only the OK button
        // gives Accepted.
        EXPECT_EQ(dlg.result(), way == 0 ? QDialog::Accepted : QDialog::Rejected) << way;
    }
}

}  // namespace
}  // namespace velkarn
