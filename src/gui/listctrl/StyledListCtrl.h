#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gui/listctrl/ColorRef.h"
#include "gui/listctrl/Font.h"
#include "gui/listctrl/ListAppearance.h"
#include "gui/listctrl/ListTextExport.h"
#include "gui/listctrl/LogFont.h"
#include "gui/listctrl/RowSelection.h"

class QHeaderView;
class QMenu;
class QStandardItemModel;

namespace velkarn {

class ProfileStore;

// A report list that holds no rows: its owner sets the number of rows and
// answers each request for a cell text at the moment a row is drawn or its
// text gathered. Only the rows that are painted are asked for, and setting
// the row count costs the same for ten rows as for ten million.
//
// Rows are drawn in two alternating colours (a third for marked rows), with a
// selection band across all columns, colour tags inside cell texts, and a row
// height that follows the font by a percentage; colours, row height and font
// come from a list appearance section of the settings store.
class CStyledListCtrl : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Fills text with the bytes of the cell (UTF-8 when shown).
    using CellTextSource = std::function<void(int row, int column, std::string& text)>;
    // Receives the commands of the owner hooks.
    using CommandTarget = std::function<void(unsigned id)>;
    // Builds the menu of a menu identifier; each action's data is its command.
    using MenuLoader = std::function<std::unique_ptr<QMenu>(unsigned menuId, QWidget* parent)>;

    // How SetItemCountEx treats what is on screen.
    // How SetItemCountEx treats the rows on screen. A new row count never
    // moves the scroll position, except where the rows shown no longer exist.
    enum ItemCountFlag : unsigned {
        kInvalidateAll = 0,
        kNoInvalidateAll = 1,  // repaint only the rows that came or went
    };

    explicit CStyledListCtrl(QWidget* parent = nullptr);
    ~CStyledListCtrl() override;

    // Window style.
    void SetShowSelectionAlways(bool always);
    bool ShowsSelectionAlways() const { return m_bShowSelAlways; }
    void SetHeaderVisible(bool visible);
    void SetHeaderClickable(bool clickable);
    QHeaderView* GetHeaderCtrl() const { return m_pHeader; }

    // Columns.
    int InsertColumn(int index, const QString& heading, Qt::Alignment format, int width);
    int GetColumnCount() const;
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    QString GetColumnHeading(int column) const;
    // The width of the area the rows are drawn in (client area less the border).
    int GetClientWidth() const;

    // Rows.
    void SetCellTextSource(CellTextSource source) { m_textSource = std::move(source); }
    void SetItemCount(int count) { SetItemCountEx(count, kInvalidateAll); }
    void SetItemCountEx(int count, unsigned flags);
    int GetItemCount() const { return m_nItemCount; }
    std::string GetItemText(int row, int column) const;
    int GetTopIndex() const;
    void EnsureVisible(int row);
    // The row under a point of the row area, or -1.
    int HitTest(const QPoint& viewportPos) const;
    // The row across all columns, in row-area coordinates.
    QRect GetItemRect(int row) const;

    // Selection and focus.
    int GetSelectedCount() const { return static_cast<int>(m_selection.Count()); }
    bool IsSelected(int row) const { return m_selection.Contains(row); }
    // The first selected row after the given one (-1: from the start), or -1.
    int GetNextSelectedItem(int after) const { return m_selection.Next(after); }
    // The selected rows as sorted, disjoint ranges: all of ten million rows
    // is one range.
    const std::vector<RowSelection::Range>& GetSelectedRanges() const {
        return m_selection.Ranges();
    }
    void SetItemSelected(int row, bool selected);
    void SelectAll();
    void ClearSelection();
    int GetFocusedItem() const { return m_nFocus; }
    void SetFocusedItem(int row);

    // Appends the texts of one column of the selected rows, in ascending row
    // order, and returns how many; 0 for a column the list does not have.
    int GetSelectedTexts(int column, std::vector<std::string>& texts) const;

    // The rows as export text (ListTextExport.h): column -1 for every column
    // but "#". Both append to text and return whether it is non-empty.
    // The format is the one the owner gives (SetExportFormatSource).
    bool GetAllRowsText(std::string& text, int column) const;
    bool GetSelectedRowsText(std::string& text, int column) const;
    // Where the rows' format is read at each copy or export; the export text
    // without one.
    void SetExportFormatSource(std::function<ExportFormat()> source) {
        m_exportFormat = std::move(source);
    }
    ExportFormat GetExportFormat() const {
        return m_exportFormat ? m_exportFormat() : ExportFormat::Text;
    }

    // Applies a list appearance: colours, row height and the font, which is
    // set on the window at once.
    void ApplyAppearance(const ListAppearance& appearance);
    // Reads the list appearance section afresh and applies it.
    void LoadAppearance(const ProfileStore& store, std::string_view section) {
        ApplyAppearance(ListAppearance::Load(store, section));
    }
    const ListAppearance& Appearance() const { return m_appearance; }
    // The font made from the appearance (not necessarily the window's).
    const CFont& GetListFont() const { return m_font; }

    // The appearance section this list is set up from.
    void SetSection(std::string section) { m_strSection = std::move(section); }
    const std::string& GetSection() const { return m_strSection; }
    // The text shown in place of rows while the list has none.
    void SetEmptyText(QString text);
    const QString& GetEmptyText() const { return m_strEmptyText; }
    // Rows drawn in the marked-row colour.
    void SetMarkedRows(std::vector<unsigned> rows);

    // Sets the font on the window; the row height follows it.
    void SetFont(const CFont& font, bool redraw = true);
    const CFont& GetWindowFont() const { return m_windowFont; }
    // The row height in pixels for the font on the window.
    int MeasureItem() const;
    int GetRowHeight() const { return m_nRowPixels; }

    // Owner hooks (all off while their identifier is 0).
    void SetCommandTarget(CommandTarget target) { m_commandTarget = std::move(target); }
    void SetMenuLoader(MenuLoader loader) { m_menuLoader = std::move(loader); }
    void SetMenuId(unsigned id) { m_nMenuId = id; }
    void SetDblClkCmd(unsigned id) { m_nDblClkCmd = id; }
    void SetSelChangeCmd(unsigned id) { m_nSelChangeCmd = id; }
    // Keys whose meaning the owner gives: Delete runs the action (nothing
    // without one); Ctrl+C puts the export text of one column of the selected
    // rows on the clipboard (nothing while the column is -1).
    void SetDeleteKeyAction(std::function<void()> action) { m_deleteKeyAction = std::move(action); }
    void SetCopyColumn(int column) { m_nCopyColumn = column; }
    // The tooltip of a row (empty: none), asked for when the pointer rests
    // on it, so that nothing is kept per row.
    void SetRowToolTipSource(std::function<QString(int row)> source) {
        m_rowToolTip = std::move(source);
    }
    QString RowToolTip(int row) const {
        return m_rowToolTip && row >= 0 && row < m_nItemCount ? m_rowToolTip(row) : QString();
    }
    // The row whose selection changed last, or -1.
    int GetLastSelected() const { return m_nLastSelected; }
    virtual void DoDoubleClick();
    virtual void ShowContextMenu(const QPoint& clientPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

    virtual void DrawItem(QPainter& painter, int row, const QRect& bounds);
    void DrawTaggedText(QPainter& painter, QStringView text, QRect& rect, Qt::Alignment align,
                        bool highlighted) const;

private:
    void OnSetFont();
    void OnPaintEmptyText(QPainter& painter);
    void OnItemChanged(int row, bool selected);
    void OnRButtonDown(const QPoint& pos);
    void OnDblClk();
    void UpdateGeometries();
    void UpdateScrollBars();
    int VisibleRowCount() const;
    int ColumnsWidth() const;
    void ClickRow(int row, Qt::KeyboardModifiers mods);
    void MoveFocusTo(int row, Qt::KeyboardModifiers mods);
    void SelectOnly(int row);
    void PaintRows(QPainter& painter, const QRect& area);
    bool IsMarked(int row) const;
    std::vector<std::string> ColumnHeadings() const;
    std::function<void(int row, int column, std::string& out)> ExportCellText() const;

    // Appearance and hooks, as the owner and the appearance section set them.
    std::function<QString(int row)> m_rowToolTip;
    ListAppearance m_appearance;
    CFont m_font;
    std::vector<unsigned> m_aMarkedRows;
    std::string m_strSection = "Default List Box";
    QString m_strEmptyText = QStringLiteral("The list is empty");
    unsigned m_nMenuId = 0;
    unsigned m_nDblClkCmd = 0;
    unsigned m_nSelChangeCmd = 0;
    int m_nLastSelected = -1;
    int m_nCopyColumn = -1;
    std::function<ExportFormat()> m_exportFormat;
    std::function<void()> m_deleteKeyAction;

    QHeaderView* m_pHeader = nullptr;
    QStandardItemModel* m_pHeaderModel = nullptr;
    std::vector<Qt::Alignment> m_columnFormats;
    bool m_bHeaderVisible = true;
    bool m_bShowSelAlways = false;

    CFont m_windowFont;  // the font set on the window
    int m_nRowPixels = 18;
    int m_nItemCount = 0;
    RowSelection m_selection;
    int m_nFocus = -1;
    int m_nAnchor = -1;
    bool m_bDragSelecting = false;

    CellTextSource m_textSource;
    CommandTarget m_commandTarget;
    MenuLoader m_menuLoader;
};

}  // namespace velkarn
