/*
 * Draws and drives a list that stores no cell texts: it keeps a row count, the selection, a
 * focused row and an anchor, and asks the owner's text source for texts when it paints, copies or
 * exports. The vertical scroll bar counts in rows and the horizontal one in pixels; with one
 * height for all rows, positions and hits follow from these by arithmetic. Mouse and keys meet in
 * ClickRow and SelectOnly, which report a newly selected single row through OnItemChanged to the
 * command target. A new font sets the row height again, and that leads through UpdateGeometries to
 * the scroll bars.
 */
#include "gui/listctrl/StyledListCtrl.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <algorithm>
#include <cstdlib>

#include "gui/listctrl/ListTextExport.h"
#include "gui/listctrl/TaggedText.h"
#include "platform/widgets/Clipboard.h"

namespace velkarn {

namespace {

constexpr uint8_t kFamilyRoman = 0x10;
// Colour tags in highlighted rows: the highlight's own text colour would not
// stand out from the rest of the cell.
const QColor kTagHighlight(0, 255, 255);

// Takes the Active colours whatever the state of the window, so a selection that stays visible
// without the focus keeps the same highlight.
QColor SystemColor(QPalette::ColorRole role, const QWidget* w) {
    return w->palette().color(QPalette::Active, role);
}

QString Decode(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// One piece of a cell on a single line, centred vertically, cut with an
// ellipsis when it does not fit; "&" is shown as itself.
void DrawPiece(QPainter& painter, QStringView piece, const QRect& rect, Qt::Alignment align) {
    // The rectangle can be used up before the text is: DrawTaggedText moves its left edge past
    // every piece drawn, and a narrow column may have no room after its margins.
    if (piece.isEmpty() || rect.width() <= 0)
        return;
    const QString shown =
        painter.fontMetrics().elidedText(piece.toString(), Qt::ElideRight, rect.width());
    painter.drawText(rect, static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

}  // namespace

CStyledListCtrl::CStyledListCtrl(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    // This promises Qt that painting covers every pixel, so the background is not erased
    // beforehand; paintEvent keeps the promise by filling the exposed area first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    // The header view needs a model of its own; this one has no rows and holds the headings and
    // their alignment, and its column count is the list's.
    m_pHeaderModel = new QStandardItemModel(0, 0, this);
    m_pHeader = new QHeaderView(Qt::Horizontal, this);
    m_pHeader->setModel(m_pHeaderModel);
    m_pHeader->setSectionsClickable(false);
    m_pHeader->setSectionsMovable(false);
    m_pHeader->setHighlightSections(false);
    m_pHeader->setStretchLastSection(false);
    m_pHeader->setSectionResizeMode(QHeaderView::Interactive);
    m_pHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Columns may be given width 0, which a minimum taken from the style would widen.
    m_pHeader->setMinimumSectionSize(0);
    m_pHeader->setFocusPolicy(Qt::NoFocus);
    // Dragging a column border changes the total width, and with it the range of the horizontal
    // scroll bar.
    connect(m_pHeader, &QHeaderView::sectionResized, this, [this] {
        UpdateScrollBars();
        viewport()->update();
    });

    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(16);

    LogFont lf;
    lf.lfHeight = 14;
    lf.lfWeight = 600;
    lf.lfPitchAndFamily = kFamilyRoman;
    lf.lfFaceName = "Arial";
    m_font.CreateFontIndirect(lf);
    // The control makes its own window, so it sets its font at once.
    SetFont(m_font, false);
}

CStyledListCtrl::~CStyledListCtrl() = default;

// ---------------------------------------------------------------- style

void CStyledListCtrl::SetShowSelectionAlways(bool always) {
    m_bShowSelAlways = always;
    viewport()->update();
}

void CStyledListCtrl::SetHeaderVisible(bool visible) {
    m_bHeaderVisible = visible;
    m_pHeader->setVisible(visible);
    UpdateGeometries();
}

void CStyledListCtrl::SetHeaderClickable(bool clickable) {
    m_pHeader->setSectionsClickable(clickable);
}

// ---------------------------------------------------------------- columns

int CStyledListCtrl::InsertColumn(int index, const QString& heading, Qt::Alignment format,
                                  int width) {
    // An index past the end appends the column; the index really used is returned.
    index = std::clamp(index, 0, GetColumnCount());
    m_pHeaderModel->insertColumn(index);
    m_pHeaderModel->setHeaderData(index, Qt::Horizontal, heading);
    m_pHeaderModel->setHeaderData(
        index, Qt::Horizontal, static_cast<int>(format | Qt::AlignVCenter), Qt::TextAlignmentRole);
    // Kept in step with the header model, because DrawItem looks up the alignment by column
    // number.
    m_columnFormats.insert(m_columnFormats.begin() + index, format);
    m_pHeader->resizeSection(index, std::max(0, width));
    UpdateGeometries();
    viewport()->update();
    return index;
}

int CStyledListCtrl::GetColumnCount() const {
    return m_pHeaderModel->columnCount();
}

void CStyledListCtrl::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= GetColumnCount())
        return;
    m_pHeader->resizeSection(column, std::max(0, width));
}

int CStyledListCtrl::GetColumnWidth(int column) const {
    if (column < 0 || column >= GetColumnCount())
        return 0;
    return m_pHeader->sectionSize(column);
}

QString CStyledListCtrl::GetColumnHeading(int column) const {
    return m_pHeaderModel->headerData(column, Qt::Horizontal).toString();
}

int CStyledListCtrl::GetClientWidth() const {
    // Measured inside the frame, with the room a vertical scroll bar would take included; the
    // viewport can be narrower than this.
    return contentsRect().width();
}

int CStyledListCtrl::ColumnsWidth() const {
    int width = 0;
    for (int c = 0; c < GetColumnCount(); ++c)
        width += GetColumnWidth(c);
    return width;
}

// ---------------------------------------------------------------- rows

void CStyledListCtrl::SetItemCountEx(int count, unsigned flags) {
    count = std::max(0, count);
    const int old = m_nItemCount;
    // Remembered because the new scroll range can pull the top row back when the list gets
    // shorter, and then every row on screen has moved.
    const int topBefore = GetTopIndex();
    m_nItemCount = count;
    m_selection.Truncate(count);
    // When the focused row is gone the focus falls to the new last row, or to -1 in an empty list;
    // an anchor that is gone is dropped instead, so the next Shift click starts a fresh range.
    if (m_nFocus >= count)
        m_nFocus = count - 1;
    if (m_nAnchor >= count)
        m_nAnchor = -1;
    UpdateScrollBars();

    // Redrawing just a strip needs the caller's flag, an unmoved top row and rows both before and
    // after: going from or to an empty list swaps the rows for the empty text.
    if (!(flags & kNoInvalidateAll) || old == 0 || count == 0 || GetTopIndex() != topBefore) {
        viewport()->update();
        return;
    }
    // Only the rows between the old and the new count changed on screen.
    const int top = GetTopIndex();
    const int lo = std::min(old, count);
    const int hi = std::max(old, count);
    // A row number times the row height can exceed an int, so the strip is worked out in 64 bits
    // and cut to the viewport before it becomes a rectangle. With rows of 18 pixels from top row
    // 0, growing from 3 to 5 rows redraws y 54 to 89.
    const int64_t y0 = (int64_t{lo} - top) * m_nRowPixels;
    const int64_t y1 = (int64_t{hi} - top) * m_nRowPixels;
    const QRect area = viewport()->rect();
    const int64_t top0 = std::max<int64_t>(y0, area.top());
    // QRect's bottom is the last line inside the rectangle, while y1 is the first one past the
    // strip, hence the 1.
    const int64_t bottom = std::min<int64_t>(y1, int64_t{area.bottom()} + 1);
    if (bottom > top0)
        viewport()->update(QRect(area.left(), static_cast<int>(top0), area.width(),
                                 static_cast<int>(bottom - top0)));
}

std::string CStyledListCtrl::GetItemText(int row, int column) const {
    std::string text;
    if (m_textSource)
        m_textSource(row, column, text);
    return text;
}

int CStyledListCtrl::GetTopIndex() const {
    return verticalScrollBar()->value();
}

int CStyledListCtrl::VisibleRowCount() const {
    // Whole rows only: 100 pixels at 18 a row count as 5, without the sliver of a sixth, so that
    // EnsureVisible brings a row fully into view. At least 1, even in a viewport lower than a row.
    return std::max(1, viewport()->height() / std::max(1, m_nRowPixels));
}

void CStyledListCtrl::EnsureVisible(int row) {
    if (row < 0 || row >= m_nItemCount)
        return;
    const int top = GetTopIndex();
    const int visible = VisibleRowCount();
    // Scrolls no further than needed: with 5 rows visible from row 0, asking for row 7 makes row 3
    // the top, so that rows 3 to 7 show.
    if (row < top)
        verticalScrollBar()->setValue(row);
    else if (row >= top + visible)
        verticalScrollBar()->setValue(row - visible + 1);
}

// The horizontal position is not looked at, so a point to the right of the last column still hits
// its row. Points above the viewport or below the last row give -1.
int CStyledListCtrl::HitTest(const QPoint& viewportPos) const {
    if (viewportPos.y() < 0 || m_nRowPixels <= 0)
        return -1;
    const int64_t row = int64_t{GetTopIndex()} + viewportPos.y() / m_nRowPixels;
    return row < m_nItemCount ? static_cast<int>(row) : -1;
}

QRect CStyledListCtrl::GetItemRect(int row) const {
    const int64_t y = (int64_t{row} - GetTopIndex()) * m_nRowPixels;
    // Rows far outside the viewport are held at a distance that still fits an int with the row
    // height added; they are off screen either way.
    return QRect(-horizontalScrollBar()->value(),
                 static_cast<int>(std::clamp<int64_t>(y, -(1 << 28), 1 << 28)), ColumnsWidth(),
                 m_nRowPixels);
}

// ---------------------------------------------------------------- selection

void CStyledListCtrl::SetItemSelected(int row, bool selected) {
    // A row already in the wanted state is left alone, so the owner gets no second command for it.
    if (row < 0 || row >= m_nItemCount || m_selection.Contains(row) == selected)
        return;
    if (selected)
        m_selection.Add(row, row);
    else
        m_selection.Remove(row, row);
    OnItemChanged(row, selected);
    viewport()->update();
}

// Adds one range however long the list is, and does not go through OnItemChanged: the owner gets
// no command for it.
void CStyledListCtrl::SelectAll() {
    if (m_nItemCount > 0)
        m_selection.Add(0, m_nItemCount - 1);
    viewport()->update();
}

void CStyledListCtrl::ClearSelection() {
    m_selection.Clear();
    viewport()->update();
}

// Moves the anchor along, so a following Shift click extends from here; the selection and the
// scroll position stay as they are. A row outside the list means no focus.
void CStyledListCtrl::SetFocusedItem(int row) {
    m_nFocus = (row >= 0 && row < m_nItemCount) ? row : -1;
    m_nAnchor = m_nFocus;
    viewport()->update();
}

int CStyledListCtrl::GetSelectedTexts(int column, std::vector<std::string>& texts) const {
    texts.clear();
    if (column < 0 || column >= GetColumnCount())
        return 0;
    const int selected = GetSelectedCount();
    int row = -1;
    for (int i = 0; i < selected; ++i) {
        row = m_selection.Next(row);
        if (row < 0)
            break;
        texts.push_back(GetItemText(row, column));
    }
    return static_cast<int>(texts.size());
}

std::vector<std::string> CStyledListCtrl::ColumnHeadings() const {
    std::vector<std::string> headings;
    for (int c = 0; c < GetColumnCount(); ++c)
        headings.push_back(GetColumnHeading(c).toStdString());
    return headings;
}

// The function returned holds this control by pointer, so it must not be called after the control
// is gone.
CellTextFn CStyledListCtrl::ExportCellText() const {
    // The owner's answer replaces its buffer; the export appends.
    return [this, cell = std::string()](int row, int column, std::string& out) mutable {
        cell.clear();
        if (m_textSource)
            m_textSource(row, column, cell);
        out += cell;
    };
}

bool CStyledListCtrl::GetAllRowsText(std::string& text, int column) const {
    return velkarn::GetAllRowsText(text, column, GetItemCount(), ColumnHeadings(), ExportCellText(),
                                   GetExportFormat());
}

bool CStyledListCtrl::GetSelectedRowsText(std::string& text, int column) const {
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(GetSelectedCount()));
    for (int row = m_selection.Next(-1); row >= 0; row = m_selection.Next(row))
        rows.push_back(row);
    return velkarn::GetSelectedRowsText(text, column, std::move(rows), GetItemCount(),
                                        ColumnHeadings(), ExportCellText(), GetExportFormat());
}

// Expects a row inside the list and leaves the repaint to its callers. A row that was already
// selected is not reported again, even when other rows lose their selection here.
void CStyledListCtrl::SelectOnly(int row) {
    const bool was = m_selection.Contains(row);
    m_selection.Clear();
    m_selection.Add(row, row);
    m_nFocus = row;
    m_nAnchor = row;
    if (!was)
        OnItemChanged(row, true);
}

void CStyledListCtrl::ClickRow(int row, Qt::KeyboardModifiers mods) {
    if (mods & Qt::ShiftModifier) {
        // The anchor stays while the other end moves: from anchor 3, a Shift click on 7 selects 3
        // to 7, and one on 1 then selects 1 to 3. With Ctrl held too, the rows selected before are
        // kept.
        const int anchor = (m_nAnchor >= 0 && m_nAnchor < m_nItemCount) ? m_nAnchor : row;
        const bool was = m_selection.Contains(row);
        if (!(mods & Qt::ControlModifier))
            m_selection.Clear();
        m_selection.Add(std::min(anchor, row), std::max(anchor, row));
        m_nAnchor = anchor;
        m_nFocus = row;
        // A range of several rows is not reported; a range that is just this row counts as a
        // single selection.
        if (anchor == row && !was)
            OnItemChanged(row, true);
    } else if (mods & Qt::ControlModifier) {
        OnItemChanged(row, m_selection.Toggle(row));
        m_nFocus = row;
        m_nAnchor = row;
    } else {
        SelectOnly(row);
    }
    viewport()->update();
}

void CStyledListCtrl::MoveFocusTo(int row, Qt::KeyboardModifiers mods) {
    // Targets may lie past either end, such as -1 for Up on row 0, and stop at the nearest row.
    // The list must not be empty, or the bounds would be reversed; keyPressEvent returns before
    // that.
    row = std::clamp(row, 0, m_nItemCount - 1);
    if (mods & Qt::ShiftModifier) {
        ClickRow(row, mods);
    } else if (mods & Qt::ControlModifier) {
        m_nFocus = row;  // the selection stays; Ctrl+Space toggles the focused row
    } else {
        SelectOnly(row);
    }
    EnsureVisible(row);
    viewport()->update();
}

void CStyledListCtrl::OnItemChanged(int row, bool selected) {
    // Callers pass deselections as well; they end here, without a command and without touching the
    // last selected row.
    if (row < 0 || !selected)
        return;
    m_nLastSelected = row;
    // The owner is called directly, before the callers repaint, and m_nLastSelected already names
    // the new row. Command 0 means that none is wanted.
    if (m_nSelChangeCmd != 0 && m_commandTarget)
        m_commandTarget(m_nSelChangeCmd);
}

// ---------------------------------------------------------------- appearance

void CStyledListCtrl::ApplyAppearance(const ListAppearance& appearance) {
    // Stored before the font is set, because SetFont measures the row height with the percentage
    // kept in here.
    m_appearance = appearance;
    m_font.DeleteObject();
    m_font.CreateFontIndirect(m_appearance.m_lf);
    SetFont(m_font, true);
}

void CStyledListCtrl::SetEmptyText(QString text) {
    m_strEmptyText = std::move(text);
    viewport()->update();
}

void CStyledListCtrl::SetMarkedRows(std::vector<unsigned> rows) {
    m_aMarkedRows = std::move(rows);
    viewport()->update();
}

void CStyledListCtrl::SetFont(const CFont& font, bool redraw) {
    // Kept beside Qt's own font, since MeasureItem needs the height of the description, which a
    // QFont does not give back.
    m_windowFont = font;
    setFont(font.IsNull() ? QFont() : font.GetQFont());
    OnSetFont();
    if (redraw) {
        viewport()->update();
        m_pHeader->viewport()->update();
    }
}

void CStyledListCtrl::OnSetFont() {
    // The row height follows the new font.
    m_nRowPixels = MeasureItem();
    // Another row height changes how many rows fit, and so the scroll range.
    UpdateGeometries();
}

int CStyledListCtrl::MeasureItem() const {
    const int cell = QFontMetrics(font()).height();
    int64_t magnitude = cell;
    if (!m_windowFont.IsNull() && m_windowFont.GetLogFont().lfHeight != 0)
        magnitude = std::llabs(int64_t{m_windowFont.GetLogFont().lfHeight});
    // The sign of the height does not matter here: 14 and -14 at 130 percent both give 18 pixels,
    // the fraction being cut off. A height of 0 takes the measured cell height as its base.
    int64_t pixels = magnitude * m_appearance.m_nRowHeight / 100;
    // A row less than a pixel high could be neither seen nor clicked: such a
    // "Row Height" gives rows as high as the font's cell instead.
    if (pixels < 1)
        pixels = std::max(cell, 1);
    return static_cast<int>(std::min<int64_t>(pixels, 32767));
}

// Searched from the front for every row painted, so the marked rows need no order, but a long list
// of them slows painting.
bool CStyledListCtrl::IsMarked(int row) const {
    return std::find(m_aMarkedRows.begin(), m_aMarkedRows.end(), static_cast<unsigned>(row)) !=
           m_aMarkedRows.end();
}

// ---------------------------------------------------------------- geometry

void CStyledListCtrl::UpdateGeometries() {
    int headerHeight = 0;
    if (m_bHeaderVisible) {
        headerHeight = std::max(m_pHeader->sizeHint().height(), fontMetrics().height() + 6);
    }
    // The margin comes first, because it moves the viewport whose geometry places the header in
    // the strip above it.
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect vg = viewport()->geometry();
    m_pHeader->setGeometry(vg.left(), vg.top() - headerHeight, vg.width(), headerHeight);
    UpdateScrollBars();
}

void CStyledListCtrl::UpdateScrollBars() {
    const int visible = VisibleRowCount();
    QScrollBar* v = verticalScrollBar();
    v->setPageStep(visible);
    // The last value puts the last row fully at the bottom: 20 rows with 5 visible give 0 to 15.
    // Qt moves a value beyond the new range back into it.
    v->setRange(0, std::max(0, m_nItemCount - visible));
    QScrollBar* h = horizontalScrollBar();
    h->setPageStep(std::max(1, viewport()->width()));
    h->setRange(0, std::max(0, ColumnsWidth() - viewport()->width()));
}

void CStyledListCtrl::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateGeometries();
}

void CStyledListCtrl::scrollContentsBy(int dx, int dy) {
    m_pHeader->setOffset(horizontalScrollBar()->value());
    // Moving the pixels already drawn leaves only the uncovered rows to ask for.
    const int64_t pixels = int64_t{dy} * m_nRowPixels;
    // The vertical distance arrives in rows: going from top row 10 to 12 gives -2, which at 18
    // pixels a row moves the picture up by 36. A move along both axes, or by a whole viewport or
    // more, leaves nothing worth moving and repaints instead.
    if (dx != 0 && dy == 0)
        viewport()->scroll(dx, 0);
    else if (dx == 0 && std::llabs(pixels) < viewport()->height())
        viewport()->scroll(0, static_cast<int>(pixels));
    else
        viewport()->update();
}

// ---------------------------------------------------------------- painting

void CStyledListCtrl::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // Rows of a disabled list depend on this fill too, as DrawItem paints no band for them.
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    if (m_nItemCount == 0) {
        if (!m_strEmptyText.isEmpty())
            OnPaintEmptyText(painter);
        return;
    }
    PaintRows(painter, event->rect());
}

void CStyledListCtrl::PaintRows(QPainter& painter, const QRect& area) {
    const int top = GetTopIndex();
    // Only exposed rows are asked for. From top row 10 with rows of 18 pixels, an area from y 36
    // to 89 covers rows 12 to 14. The division is sound because MeasureItem returns at least 1.
    const int first = top + std::max(0, area.top()) / m_nRowPixels;
    const int64_t last = std::min<int64_t>(int64_t{top} + std::max(0, area.bottom()) / m_nRowPixels,
                                           int64_t{m_nItemCount} - 1);
    for (int64_t row = first; row <= last; ++row)
        DrawItem(painter, static_cast<int>(row), GetItemRect(static_cast<int>(row)));
}

void CStyledListCtrl::DrawItem(QPainter& painter, int row, const QRect& bounds) {
    painter.save();
    // Without the focus, selected rows look like ordinary ones unless the list was told to show
    // its selection at all times.
    const bool highlighted = m_selection.Contains(row) && (hasFocus() || m_bShowSelAlways);
    const int width0 = GetColumnWidth(0);
    // The label of the first column starts at the row's left edge: rows carry no icons.
    const QRect label(bounds.left(), bounds.top(), width0, bounds.height());
    const QRect band(label.left(), bounds.top(), bounds.right() - label.left() + 1,
                     bounds.height());
    // Two spaces of the row's font, so that the gaps between columns grow with the text.
    const int margin = 2 * painter.fontMetrics().horizontalAdvance(QLatin1Char(' '));

    ColorRef rowColor = (row % 2 == 0) ? m_appearance.m_crRow2 : m_appearance.m_crRow1;
    if (IsMarked(row))
        rowColor = m_appearance.m_crRow3;

    QColor cellColor;  // the colour each cell starts in
    if (!isEnabled()) {
        cellColor = palette().color(QPalette::Disabled, QPalette::Text);
    } else if (highlighted) {
        cellColor = SystemColor(QPalette::HighlightedText, this);
        painter.fillRect(band, SystemColor(QPalette::Highlight, this));
    } else {
        cellColor = ToQColor(m_appearance.m_crText);
        painter.fillRect(band, ToQColor(rowColor));
    }
    painter.setPen(cellColor);

    // Keeps the label out of the second column, whatever its tags and glyphs do.
    painter.setClipRect(QRect(bounds.left(), bounds.top(), width0, bounds.height()));
    QRect textRect = label.adjusted(margin / 2, 0, -margin, 0);
    DrawTaggedText(painter, Decode(GetItemText(row, 0)), textRect, Qt::AlignLeft, highlighted);
    // A disabled list keeps every cell grey; the highlight's text colour
    // would be white on no background there.
    painter.setPen(cellColor);

    painter.setClipRect(bounds);
    int x = bounds.left() + width0;
    for (int column = 1; column < GetColumnCount(); ++column) {
        const int width = GetColumnWidth(column);
        const QRect columnRect(x, bounds.top(), width, bounds.height());
        // Advanced before an empty cell is skipped, or the columns after it would slide to the
        // left.
        x += width;
        const std::string text = GetItemText(row, column);
        if (text.empty())
            continue;
        QRect cell = columnRect.adjusted(margin, 0, -margin, 0);
        const Qt::Alignment format = m_columnFormats[static_cast<size_t>(column)];
        const Qt::Alignment align = (format & Qt::AlignRight)     ? Qt::AlignRight
                                    : (format & Qt::AlignHCenter) ? Qt::AlignHCenter
                                                                  : Qt::AlignLeft;
        DrawTaggedText(painter, Decode(text), cell, align, highlighted);
        // A colour tag lasts to the end of its cell; the next one starts in the plain colour
        // again.
        painter.setPen(cellColor);
    }

    // Drawn whether or not the row is selected, as moving with Ctrl and the arrow keys leaves the
    // focus on unselected rows.
    if (row == m_nFocus && hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = band;
        option.backgroundColor =
            highlighted ? SystemColor(QPalette::Highlight, this) : ToQColor(rowColor);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    painter.restore();
}

void CStyledListCtrl::DrawTaggedText(QPainter& painter, QStringView text, QRect& rect,
                                     Qt::Alignment align, bool highlighted) const {
    // Each piece sets its pen and is then drawn. Pieces before a tag are placed from the left, and
    // the last one gets the column's alignment in the room that remains, so in a right-aligned
    // cell with tags only the last piece moves to the right.
    for (const TaggedPiece& piece : SplitTaggedText(text)) {
        switch (piece.pen) {
            case TaggedPiece::Pen::Keep:
                break;
            case TaggedPiece::Pen::Rgb:
                painter.setPen(highlighted ? kTagHighlight : ToQColor(piece.rgb));
                break;
            case TaggedPiece::Pen::Text:
                painter.setPen(highlighted ? SystemColor(QPalette::HighlightedText, this)
                                           : ToQColor(m_appearance.m_crText));
                break;
            case TaggedPiece::Pen::Text1:
                painter.setPen(highlighted ? kTagHighlight : ToQColor(m_appearance.m_crText1));
                break;
            case TaggedPiece::Pen::Text2:
                painter.setPen(highlighted ? kTagHighlight : ToQColor(m_appearance.m_crText2));
                break;
            case TaggedPiece::Pen::Highlight:
                if (highlighted)
                    painter.setPen(kTagHighlight);
                break;
        }
        if (!piece.beforeTag) {
            DrawPiece(painter, piece.text, rect, align);
            return;
        }
        DrawPiece(painter, piece.text, rect, Qt::AlignLeft);
        // The caller's rectangle shrinks as pieces are drawn: one 12 pixels wide at left edge 4
        // makes the next start at 16.
        rect.setLeft(rect.left() + painter.fontMetrics().horizontalAdvance(piece.text.toString()));
    }
}

void CStyledListCtrl::OnPaintEmptyText(QPainter& painter) {
    painter.save();
    // The whole window's width, from 10 pixels below the header down.
    QRect area(viewport()->mapFrom(this, QPoint(0, 0)), size());
    area.setTop(10);
    painter.setClipping(false);
    painter.fillRect(area, SystemColor(QPalette::Base, this));
    painter.setFont(QApplication::font());
    painter.setPen(SystemColor(QPalette::Text, this));
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_strEmptyText);
    painter.restore();
}

// ---------------------------------------------------------------- input

void CStyledListCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int row = HitTest(pos);
    if (event->button() == Qt::LeftButton) {
        const Qt::KeyboardModifiers mods = event->modifiers();
        if (row < 0) {
            // A click below the rows clears the selection but keeps the focus and the anchor; with
            // Shift or Ctrl held it changes nothing.
            if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier)))
                ClearSelection();
            return;
        }
        ClickRow(row, mods);
        // A press without Ctrl may go on as a drag, for which ClickRow has just set or kept the
        // anchor.
        m_bDragSelecting = !(mods & Qt::ControlModifier);
    } else if (event->button() == Qt::RightButton) {
        OnRButtonDown(pos);
    }
}

void CStyledListCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (!m_bDragSelecting || !(event->buttons() & Qt::LeftButton) || m_nItemCount == 0)
        return;
    const int y = event->position().toPoint().y();
    // Above the viewport this gives the row before the top one, and below it a row further down,
    // so dragging outside scrolls the list through EnsureVisible.
    const int64_t raw = int64_t{GetTopIndex()} + (y < 0 ? -1 : y / m_nRowPixels);
    const int row = static_cast<int>(std::clamp<int64_t>(raw, 0, m_nItemCount - 1));
    if (row == m_nFocus)
        return;
    // Shift is added so that the range runs from the anchor to this row; without it each move
    // would select a single row.
    ClickRow(row, event->modifiers() | Qt::ShiftModifier);
    EnsureVisible(row);
}

void CStyledListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    m_bDragSelecting = false;
    event->accept();
}

void CStyledListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Qt delivers the second press of a double click here instead of to mousePressEvent, so the
    // row is clicked here before the command is sent.
    const int row = HitTest(event->position().toPoint());
    if (row >= 0)
        ClickRow(row, event->modifiers());
    OnDblClk();
}

void CStyledListCtrl::OnRButtonDown(const QPoint& pos) {
    const int row = HitTest(pos);
    // A right click inside the selection keeps all of it for the menu's command; one on an
    // unselected row selects that row alone.
    if (row >= 0 && !m_selection.Contains(row)) {
        SelectOnly(row);
        viewport()->update();
    }
    if (m_nItemCount > 0)
        ShowContextMenu(pos);
}

void CStyledListCtrl::OnDblClk() {
    DoDoubleClick();
}

void CStyledListCtrl::DoDoubleClick() {
    // Copied now, so the command sent is the one in force at the click. With the control as the
    // call's context, Qt drops the call if the control is destroyed first.
    const unsigned command = m_nDblClkCmd;
    if (command == 0 || m_nItemCount == 0)
        return;
    // Posted: the owner handles it after the click has been dealt with.
    QMetaObject::invokeMethod(
        this,
        [this, command] {
            if (m_commandTarget)
                m_commandTarget(command);
        },
        Qt::QueuedConnection);
}

void CStyledListCtrl::ShowContextMenu(const QPoint& clientPos) {
    if (m_nMenuId == 0 || !m_menuLoader)
        return;
    std::unique_ptr<QMenu> menu = m_menuLoader(m_nMenuId, this);
    if (!menu)
        return;
    // The chosen action belongs to the menu, which must therefore live until its command number
    // has been read. Dismissing the menu gives null, and an action without a number, or with 0,
    // sends nothing.
    QAction* chosen = menu->exec(viewport()->mapToGlobal(clientPos));
    if (!chosen || !m_commandTarget)
        return;
    bool ok = false;
    const unsigned command = chosen->data().toUInt(&ok);
    if (ok && command != 0)
        m_commandTarget(command);
}

void CStyledListCtrl::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->key() == Qt::Key_Delete && mods == Qt::NoModifier && m_deleteKeyAction) {
        // The key is accepted even with nothing selected, so it does not travel on to the parent.
        if (GetSelectedCount() > 0)
            m_deleteKeyAction();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy) && m_nCopyColumn >= 0) {
        std::string text;
        // Nothing to copy leaves the clipboard as it was.
        if (GetSelectedRowsText(text, m_nCopyColumn))
            CopyTextToClipboard(text);
        event->accept();
        return;
    }
    // Ignored keys go on to the parent widget. This test also guards the moves below, which need
    // at least one row.
    if (m_nItemCount == 0) {
        event->ignore();
        return;
    }
    // One row less than fits, so a row of the old page stays in view: with 5 visible the focus
    // moves by 4.
    const int page = std::max(1, VisibleRowCount() - 1);
    const int focus = m_nFocus;
    int target = -1;
    switch (event->key()) {
        case Qt::Key_Up:
            target = focus < 0 ? 0 : focus - 1;
            break;
        case Qt::Key_Down:
            target = focus < 0 ? 0 : focus + 1;
            break;
        case Qt::Key_PageUp:
            target = focus < 0 ? 0 : focus - page;
            break;
        case Qt::Key_PageDown:
            target = focus < 0 ? 0 : focus + page;
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = m_nItemCount - 1;
            break;
        case Qt::Key_Space:
            if (focus >= 0) {
                if (mods & Qt::ControlModifier)
                    OnItemChanged(focus, m_selection.Toggle(focus));
                else
                    SelectOnly(focus);
                viewport()->update();
            }
            event->accept();
            return;
        case Qt::Key_A:
            if (mods & Qt::ControlModifier) {
                SelectAll();
                event->accept();
                return;
            }
            event->ignore();
            return;
        default:
            event->ignore();
            return;
    }
    MoveFocusTo(target, mods);
    event->accept();
}

void CStyledListCtrl::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The highlight and the focus frame both depend on the focus, so the rows are drawn again when
    // it comes or goes.
    viewport()->update();
}

void CStyledListCtrl::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void CStyledListCtrl::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // DrawItem picks its colours by the enabled state and the palette, so either change needs a
    // repaint.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        viewport()->update();
}

bool CStyledListCtrl::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip || !m_rowToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    // Off the rows the source is asked with row -1. An empty answer hides the tip still showing
    // for the row the mouse has left.
    const QString text = RowToolTip(HitTest(help->pos()));
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, viewport());
    return true;
}

}  // namespace velkarn
