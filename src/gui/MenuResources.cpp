/*
 * Builds the program's popup menus in code, choosing one by its number and filling it item by
 * item. Every command goes through one helper, which stores the command number in the action, so
 * whoever receives a triggered action can read from it what to run. Nothing is connected or cached
 * here.
 */
#include "gui/MenuResources.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include "gui/Resource.h"

namespace velkarn {

namespace {

// The menu owns the new action; the pointer is returned so that a caller can chain a shortcut onto
// it. An ampersand in the text marks the next letter as the mnemonic.
QAction* AddItem(QMenu& menu, res::ResourceId id, const char16_t* text) {
    QAction* action = menu.addAction(QString::fromUtf16(text));
    action->setObjectName(QLatin1String(id.name));
    action->setData(id.id);
    return action;
}

}  // namespace

// The menu has two owners when a parent is given: the returned pointer must be destroyed before
// the parent, which would otherwise delete its child as well.
std::unique_ptr<QMenu> LoadPopupMenu(int menuId, QWidget* parent) {
    if (menuId == res::IDR_EXPORT_MENU) {
        auto menu = std::make_unique<QMenu>(QStringLiteral("OUTPUT"), parent);
        menu->setObjectName(QLatin1String(res::IDR_EXPORT_MENU.name));
        AddItem(*menu, res::ID_COPY_FULL_LIST, u"Copy Full List");
        AddItem(*menu, res::ID_COPY_SELECTED, u"Copy Selected");
        menu->addSeparator();
        AddItem(*menu, res::ID_SAVE_ALL, u"Save All");
        AddItem(*menu, res::ID_SAVE_SELECTED, u"Save Selected");
        return menu;
    }
    if (menuId == res::IDR_TRAY_MENU) {
        auto menu = std::make_unique<QMenu>(QStringLiteral("TRAY"), parent);
        menu->setObjectName(QLatin1String(res::IDR_TRAY_MENU.name));
        AddItem(*menu, res::ID_TRAY_RESTORE, u"Restore");
        menu->addSeparator();
        // Carries the filter setup command's number, so a handler going by number treats both
        // alike.
        AddItem(*menu, res::IDC_FILTER_SETUP, u"Options...");
        menu->addSeparator();
        AddItem(*menu, res::ID_TRAY_EXIT, u"Exit");
        return menu;
    }
    if (menuId == res::IDR_WINDOW_MENU) {
        auto menu = std::make_unique<QMenu>(QStringLiteral("MORE"), parent);
        menu->setObjectName(QLatin1String(res::IDR_WINDOW_MENU.name));
        // The keys work without the menu open once the window adds the items
        // to itself.
        AddItem(*menu, res::ID_MORE_FILTERS, u"More &Filters...")
            ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
        AddItem(*menu, res::ID_RUN_STATISTICS, u"Run &Statistics...")
            ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
        AddItem(*menu, res::ID_SAVE_INPUT_LIST, u"Save &Input List...");
        // Filled by the window each time the menu opens.
        menu->addMenu(QStringLiteral("&Recent Files"))
            ->setObjectName(QLatin1String(res::IDM_RECENT_FILES.name));
        // A submenu gets no command number as data; its object name identifies it.
        menu->addMenu(QStringLiteral("&Presets"))
            ->setObjectName(QLatin1String(res::IDM_PRESETS.name));
        menu->addSeparator();
        // The mnemonic is N because More Filters already uses F in this menu.
        AddItem(*menu, res::ID_FIND, u"Fi&nd...")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        AddItem(*menu, res::ID_HELP_GUIDE, u"User's &Guide")->setShortcut(QKeySequence(Qt::Key_F1));
        return menu;
    }
    return nullptr;
}

}  // namespace velkarn
