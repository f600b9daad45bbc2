#include "gui/MenuResources.h"

#include <QAction>
#include <QMenu>

#include "gui/Resource.h"

namespace velkarn {

namespace {

void AddItem(QMenu& menu, res::ResourceId id, const char16_t* text) {
    QAction* action = menu.addAction(QString::fromUtf16(text));
    action->setObjectName(QLatin1String(id.name));
    action->setData(id.id);
}

}  // namespace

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
    return nullptr;
}

}  // namespace velkarn
