#include "SRTQListWidget.h"

#include "My_video_subORC.h"
#include "SRTCustomItem.h"
#include "ui_SRTCustomItem.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {

// Each item keeps the id of the line it shows, so that a row built later binds to the
// line the list was built from.
constexpr int LineIdRole = Qt::UserRole;

void setRowButtonsEnabled(SRTCustomItem* row, bool enabled)
{
    row->ui->addpushButton->setEnabled(enabled);
    row->ui->delpushButton->setEnabled(enabled);
}

// As Qt's own tab chain walk decides which widgets Tab may land on.
bool takesTabFocus(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && widget->isVisible()
        && widget->isEnabled();
}

} // namespace

SRTQListWidget::SRTQListWidget(QWidget* parent)
    : QListWidget(parent)
{
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this] { followKeyboard(); });
}

SRTQListWidget::~SRTQListWidget()
{
    // The base classes delete the rows after this body; a focused row hands the focus away
    // then, and the handler must not run on a list that is half gone.
    disconnect(m_focusConnection);
}

void SRTQListWidget::addData(My_video_subORC* subORC, void* uiobjPtr)
{
    this->subORC = subORC;
    this->uiobjPtr = uiobjPtr;
}

void SRTQListWidget::reloadData(bool buttonsEnabled)
{
    if (!subORC)
        return;
    qDebug() << "SRTQListWidget加载对象" << static_cast<const void*>(subORC);

    QMutexLocker locker(&listMutex);
    // A rebuild comes while the user may be typing (a translation reply): the keyboard stays in
    // the same field of the same line, at the same place, and the view where it was. Asked of
    // the window: while another one is active (a box, another program), the keyboard comes back
    // to its field.
    QWidget* focused = window()->focusWidget();
    const int focusedRow = rowHolding(focused);
    const QString keptLineId = focusedRow >= 0 ? item(focusedRow)->data(LineIdRole).toString() : QString();
    const SRTCustomItem::EditPlace place = focusedRow >= 0 ? builtRow(focusedRow)->editPlace(focused) : SRTCustomItem::EditPlace();
    const int scrolledTo = verticalScrollBar()->value();
    const int keptRow = keptLineId.isEmpty() ? -1 : subORC->indexOfUuid(keptLineId);
    {
        QScopedValueRollback<bool> holdRows(m_changingRows, true);
        const QList<My_video_subItem> lines = subORC->subItems;
        {
            // The field loses the focus as its row goes: it must not take a time still being
            // typed, nor refuse it with a tool tip; the rebuilt row carries the edit on.
            const QSignalBlocker quiet(focusedRow >= 0 ? focused : nullptr);
            clear();
        }
        m_rowButtonsEnabled = buttonsEnabled;

        const int current = keptRow >= 0 ? keptRow : rememberedRow;
        if (!lines.isEmpty()) {
            // One row is built at once for its size, the one that is made current (it is in view
            // then); the others follow as they come into view.
            const int sampled = current >= 0 && current < lines.size() ? current : 0;
            SRTCustomItem* sample = createSRTCustomItem(subORC, lines.at(sampled).uuid);
            setRowButtonsEnabled(sample, buttonsEnabled);
            const QSize rowSize = sample->size();
            for (const My_video_subItem& line : lines)
                addItem(newItem(line.uuid, rowSize));
            adoptRow(sampled, sample);
        }

        update();
        if (keptRow >= 0) {
            executeDelayedItemsLayout();
            verticalScrollBar()->setValue(scrolledTo);
        }
        setCurrentRow(current);
    }
    buildReachableRows();
    if (SRTCustomItem* row = keptRow >= 0 ? customItemAt(keptRow) : nullptr)
        focusField(row, row->resumeEdit(place));
}

SRTCustomItem* SRTQListWidget::createSRTCustomItem(My_video_subORC* subORC, QString uuid)
{
    auto* row = new SRTCustomItem(subORC, uuid);
    row->setUiobjPtr(uiobjPtr);
    connect(row, &SRTCustomItem::setVideoPosition, this, [this](qint64 time) { emit setVideoPosition(time); });
    connect(row, &SRTCustomItem::add_obj, this, &SRTQListWidget::add_obj);
    connect(row, &SRTCustomItem::del_obj, this, &SRTQListWidget::del_obj);
    connect(row, &SRTCustomItem::sourceTextEdited, this, &SRTQListWidget::linesEdited);
    return row;
}

void SRTQListWidget::add_obj(QString uuid)
{
    if (!subORC || subORC->indexOfUuid(uuid) < 0)
        return;
    QMutexLocker locker(&listMutex);
    const int i = subORC->indexOfUuid(uuid);
    {
        QScopedValueRollback<bool> holdRows(m_changingRows, true);
        QList<My_video_subItem>& lines = subORC->subItems;

        My_video_subItem line;
        line.startMs = lines.at(i).endMs;
        line.endMs = i + 1 < lines.size() ? lines.at(i + 1).startMs : line.startMs + 3000;
        line.rawText.clear();
        lines.insert(i + 1, line);
        rememberedRow = i + 1;

        SRTCustomItem* row = createSRTCustomItem(subORC, line.uuid);
        insertItem(i + 1, newItem(line.uuid, row->size()));
        adoptRow(i + 1, row);
        renumberRows();

        update();
        setCurrentRow(i + 1);
    }
    buildReachableRows();
    // The user adds a line to fill it: the keyboard goes to its text.
    if (SRTCustomItem* added = customItemAt(i + 1))
        focusField(added, added->ui->textEdit);
    locker.unlock();
    emit linesEdited();
}

void SRTQListWidget::del_obj(QString uuid)
{
    const int i = subORC ? subORC->indexOfUuid(uuid) : -1;
    if (i < 0)
        return;
    QMutexLocker locker(&listMutex);
    // Deleted from the keyboard, the line's row holds the focus. It goes on to the same field
    // of the row that takes the line's place (or of the row before, for the last line), so
    // that the keys carry on from where they were.
    const SRTCustomItem* going = builtRow(i);
    const qsizetype focusedField = going ? going->fieldOf(QApplication::focusWidget()) : -1;
    {
        QScopedValueRollback<bool> holdRows(m_changingRows, true);
        const qsizetype linesBefore = subORC->subItems.size();
        const int rowsBefore = count();

        const My_video_subItem removed = subORC->subItems.takeAt(i);
        rememberedRow = i;
        const QListWidgetItem* entry = item(i);
        const QString rowId = entry ? entry->data(LineIdRole).toString() : QString();
        // This runs inside the click of the row's own delete button: the view only schedules
        // the row widget for deletion (deleteLater), so the click returns into a live button.
        delete takeItem(i);
        renumberRows();

        qDebug() << "lines" << linesBefore << "->" << subORC->subItems.size() << "rows" << rowsBefore << "->" << count();
        qDebug() << "removed line" << i << removed.rawText;
        qDebug() << "删除uuid" << rowId << uuid << removed.uuid;
    }
    buildReachableRows();
    SRTCustomItem* successor = focusedField >= 0 ? customItemAt(qMin(i, count() - 1)) : nullptr;
    if (successor && takesTabFocus(successor->tabChain().at(focusedField)))
        moveFocus(successor->tabChain().at(focusedField), Qt::OtherFocusReason);
    locker.unlock();
    emit linesEdited();
}

void SRTQListWidget::showContextMenu(const QPoint& globalPos)
{
    // Made for one use and deleted afterwards; either may go with the list while it runs.
    QPointer<SRTQListWidget> self = this;
    QPointer<QMenu> menu = new QMenu(this);
    QAction* newBlock = menu->addAction(tr("新建字幕块"));
    const bool chosen = menu->exec(globalPos) == newBlock;
    delete menu;
    if (!chosen || !self || !subORC)
        return;

    My_video_subItem line;
    line.startMs = 0;
    line.endMs = 3000;
    line.rawText.clear();
    subORC->subItems.append(line);
    reloadData(false);
    emit linesEdited();
}

SRTCustomItem* SRTQListWidget::customItemAt(int row)
{
    if (SRTCustomItem* built = builtRow(row))
        return built;
    QListWidgetItem* entry = item(row);
    if (!subORC || !entry || !entry->data(LineIdRole).isValid())
        return nullptr;
    SRTCustomItem* created = createSRTCustomItem(subORC, entry->data(LineIdRole).toString());
    setRowButtonsEnabled(created, m_rowButtonsEnabled);
    adoptRow(row, created);
    return created;
}

void SRTQListWidget::nowTime(qint64 nowTime)
{
    if (!subORC)
        return;
    const QList<My_video_subItem>& lines = subORC->subItems;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startMs <= nowTime && nowTime <= lines.at(i).endMs) {
            setCurrentRow(i);
            if (QListWidgetItem* entry = item(i))
                scrollToItem(entry, QAbstractItemView::PositionAtCenter);
            return;
        }
    }
}

void SRTQListWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        if (count() == 0)
            showContextMenu(event->globalPosition().toPoint());
        return;
    }
    // A press beside the rows' controls (a label, a row's edge) selects its row here.
    m_buttonsPressedOnRows = event->button();
    QListWidget::mousePressEvent(event);
}

void SRTQListWidget::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // A click acts on what was under the mouse at the press: a row the user clicks stays
    // where it is, even cut by the view's edge, until the button is up. Tab and the program
    // still bring theirs into sight.
    if (mouseHeldOnRows())
        return;
    QListWidget::scrollTo(index, hint);
}

bool SRTQListWidget::mouseHeldOnRows()
{
    // Asked of the buttons themselves: the release may have gone elsewhere (a box that opened
    // on the press took it).
    m_buttonsPressedOnRows &= QGuiApplication::mouseButtons();
    return m_buttonsPressedOnRows != Qt::NoButton;
}

void SRTQListWidget::keyPressEvent(QKeyEvent* event)
{
    qDebug() << event->key();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (currentItem()) {
            // A time field that holds no time keeps the keyboard: the user mends it there, and
            // what they type next does not go over the line's text.
            QWidget* focused = QApplication::focusWidget();
            const SRTCustomItem* focusedRow = builtRow(rowHolding(focused));
            if (focusedRow && focusedRow->holdsNoTime(focused))
                break;
            if (SRTCustomItem* row = customItemAt(currentRow()))
                row->ui->textEdit->setFocus(Qt::OtherFocusReason);
        }
        break;
    case Qt::Key_Up:
        stepCurrentRow(-1);
        break;
    case Qt::Key_Down:
        stepCurrentRow(1);
        break;
    default:
        QWidget::keyPressEvent(event);
        break;
    }
}

void SRTQListWidget::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    buildRowsInView();
}

void SRTQListWidget::updateGeometries()
{
    QListWidget::updateGeometries();
    buildRowsInView();
}

void SRTQListWidget::showEvent(QShowEvent* event)
{
    QListWidget::showEvent(event);
    buildRowsInView();
}

QListWidgetItem* SRTQListWidget::newItem(const QString& lineId, const QSize& sizeHint) const
{
    auto* entry = new QListWidgetItem;
    entry->setData(LineIdRole, lineId);
    if (sizeHint.isValid())
        entry->setSizeHint(sizeHint);
    return entry;
}

SRTCustomItem* SRTQListWidget::builtRow(int index) const
{
    QListWidgetItem* entry = item(index);
    return entry ? qobject_cast<SRTCustomItem*>(itemWidget(entry)) : nullptr;
}

void SRTQListWidget::adoptRow(int index, SRTCustomItem* row)
{
    setItemWidget(item(index), row);
    m_builtRows.append({ row, QPersistentModelIndex(model()->index(index, 0)) });
    // A new row joins the window's tab chain at its end, wherever the list sits. Right after
    // the list, the window's own walk passes the rows where they are on screen (Tab from the
    // last widget of the window wraps to its first); a walk that enters them there is led to
    // the row the list chooses (eventFilter).
    QWidget* previous = this;
    for (QWidget* field : row->tabChain()) {
        setTabOrder(previous, field);
        field->installEventFilter(this);
        // A text edit takes its clicks on its viewport.
        if (auto* scrollArea = qobject_cast<QAbstractScrollArea*>(field))
            scrollArea->viewport()->installEventFilter(this);
        previous = field;
    }
}

void SRTQListWidget::pruneBuiltRows()
{
    // Rows go with their items (clear, takeItem) or are replaced; forget those.
    m_builtRows.removeIf([this](const BuiltRow& built) {
        return !built.widget || !built.index.isValid() || indexWidget(built.index) != built.widget;
    });
}

int SRTQListWidget::rowOfWidget(const QWidget* row)
{
    pruneBuiltRows();
    for (const BuiltRow& built : std::as_const(m_builtRows)) {
        if (built.widget == row)
            return built.index.row();
    }
    return -1;
}

int SRTQListWidget::rowHolding(const QWidget* widget)
{
    if (!widget || !viewport()->isAncestorOf(widget))
        return -1;
    while (widget->parentWidget() != viewport())
        widget = widget->parentWidget();
    return rowOfWidget(widget);
}

QWidget* SRTQListWidget::fieldAfter(int index, const QWidget* focused, bool next)
{
    const int step = next ? 1 : -1;
    const SRTCustomItem* from = builtRow(index);
    QList<QWidget*> fields = from->tabChain();
    qsizetype position = from->fieldOf(focused);
    if (position < 0)
        position = next ? -1 : fields.size();
    for (;;) {
        for (position += step; position >= 0 && position < fields.size(); position += step) {
            if (takesTabFocus(fields.at(position)))
                return fields.at(position);
        }
        index += step;
        SRTCustomItem* row = index >= 0 && index < count() ? customItemAt(index) : nullptr;
        if (!row || !row->isVisible())
            return nullptr;
        fields = row->tabChain();
        position = next ? -1 : fields.size();
    }
}

QWidget* SRTQListWidget::widgetBeyondList(bool next)
{
    for (QWidget* widget = next ? nextInFocusChain() : previousInFocusChain(); widget != this;
         widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain()) {
        if (!isAncestorOf(widget) && widget->window() == window() && takesTabFocus(widget))
            return widget;
    }
    return nullptr;
}

QWidget* SRTQListWidget::entryField(bool next)
{
    int index = currentRow();
    if (index < 0) {
        const auto [first, last] = rowsInView();
        index = next ? first : last;
    }
    if (index < 0 || !customItemAt(index))
        return nullptr;
    return fieldAfter(index, nullptr, next);
}

void SRTQListWidget::moveFocus(QWidget* target, Qt::FocusReason reason)
{
    QScopedValueRollback<bool> steering(m_steeringFocus, true);
    target->setFocus(reason);
}

bool SRTQListWidget::focusNextPrevChild(bool next)
{
    QWidget* focused = QApplication::focusWidget();
    QWidget* target = nullptr;
    if (isVisible() && focused == this) {
        // The list stands before its rows: Tab goes into them, Shift+Tab out of the list.
        target = next ? entryField(true) : widgetBeyondList(false);
    } else if (isVisible() && focused && viewport()->isAncestorOf(focused)) {
        // The rows are built and dropped in any order, so their places in the window's tab
        // chain say nothing about their order on screen: a step from a row is worked out by row.
        const int index = rowHolding(focused);
        if (index < 0 || m_changingRows) {
            // The focused row is going (a delete or a reload hides it): no row may be built while
            // the rows change, and the list itself is the one place in view that is sure to stay.
            target = this;
        } else {
            target = fieldAfter(index, focused, next);
            // Shift+Tab before the first row stops at the list itself, Tab after the last goes on.
            if (!target)
                target = !next && takesTabFocus(this) ? this : widgetBeyondList(next);
        }
    }
    if (!target)
        return QListWidget::focusNextPrevChild(next);
    moveFocus(target, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void SRTQListWidget::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    const bool byTab = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    if (byTab && !m_steeringFocus && !m_changingRows) {
        if (QWidget* target = entryField(reason == Qt::TabFocusReason)) {
            moveFocus(target, reason);
            return;
        }
    }
    QListWidget::focusInEvent(event);
}

bool SRTQListWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Only the rows' fields are watched (adoptRow). A Tab that lands in one of them without the
    // list's own step came from outside the list, by the window's tab chain, into whatever row
    // sits at that place in it.
    if (event->type() == QEvent::FocusIn && !m_changingRows) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (!m_steeringFocus && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
            QWidget* target = entryField(reason == Qt::TabFocusReason);
            if (target && target != watched) {
                moveFocus(target, reason);
                return true;
            }
        }
        // A press gives the focus before the control sees the press itself.
        if (reason == Qt::MouseFocusReason)
            m_buttonsPressedOnRows = QGuiApplication::mouseButtons();
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_buttonsPressedOnRows = static_cast<QMouseEvent*>(event)->button();
        // A click on a control that takes no focus (a disabled button swallows it, and the
        // list takes the keyboard) or that has it already (a text edit clicked again) selects
        // its line all the same.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !m_changingRows)
            makeRowCurrent(static_cast<QWidget*>(watched));
        break;
    case QEvent::MouseButtonRelease:
        // Before the control takes the release: its press position stays what the release acts on.
        followKeyboard();
        break;
    case QEvent::KeyPress: {
        // Qt's arrows move the focus within the row on a button; here, as from a time field,
        // Up and Down step the line.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && qobject_cast<QAbstractButton*>(watched)) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QListWidget::eventFilter(watched, event);
}

void SRTQListWidget::makeRowCurrent(QWidget* control)
{
    const int index = rowHolding(control);
    if (index >= 0 && index != currentRow())
        setCurrentRow(index);
}

void SRTQListWidget::stepCurrentRow(int step)
{
    QWidget* focused = QApplication::focusWidget();
    const int focusedRow = rowHolding(focused);
    if (focusedRow < 0) {
        // From the list itself, with no bounds test: past either end no row is current.
        setCurrentRow(currentRow() + step);
        return;
    }
    // The keyboard is in a line's field (the key came up from it): it goes on with the
    // highlight, into the same field of the next or previous line. At the first or last line
    // nothing moves.
    const int target = focusedRow + step;
    if (target < 0 || target >= count())
        return;
    const qsizetype position = builtRow(focusedRow)->fieldOf(focused);
    setCurrentRow(target);
    if (SRTCustomItem* row = customItemAt(target))
        focusField(row, position >= 0 ? row->tabChain().at(position) : nullptr);
}

void SRTQListWidget::focusField(SRTCustomItem* row, QWidget* field)
{
    // The same field may be off in that row (add and delete, when rows differ): its text then.
    if (!field || !takesTabFocus(field))
        field = row->ui->textEdit;
    moveFocus(field, Qt::OtherFocusReason);
}

void SRTQListWidget::renumberRows()
{
    // Rows not built yet read their position when they are made.
    pruneBuiltRows();
    for (const BuiltRow& built : std::as_const(m_builtRows))
        built.widget->updataIndexUi();
}

void SRTQListWidget::buildRowsAround(int first, int last)
{
    first = qMax(first, 0);
    last = qMin(last, count() - 1);
    for (int index = first; index <= last; ++index)
        customItemAt(index);
}

void SRTQListWidget::buildReachableRows()
{
    buildRowsInView();
    followKeyboard();
}

void SRTQListWidget::buildRowsInView()
{
    if (m_buildingRows || m_changingRows || !subORC || !isVisible() || count() == 0)
        return;
    // Asking for item rectangles may run a pending layout, which lands here again.
    QScopedValueRollback<bool> guard(m_buildingRows, true);
    const auto [first, last] = rowsInView();
    if (first < 0)
        return;

    // One row beyond each edge, so that the keys never step onto a row still to be built;
    // rows are dropped only well beyond that, so that scrolling to and fro rebuilds little.
    buildRowsAround(first - 1, last + 1);
    const int keep = 2 * (last - first + 1) + 2;
    releaseRowsOutside(first - keep, last + keep);
}

std::pair<int, int> SRTQListWidget::rowsInView()
{
    // Rows run top to bottom: find the first one whose bottom edge is in view.
    const auto rectOf = [this](int index) { return visualRect(model()->index(index, 0)); };
    int low = 0;
    int high = count() - 1;
    int first = -1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        if (rectOf(middle).bottom() >= 0) {
            first = middle;
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    if (first < 0)
        return { -1, -1 };
    const int viewHeight = viewport()->height();
    int last = first;
    while (last + 1 < count() && rectOf(last + 1).top() < viewHeight)
        ++last;
    return { first, last };
}

void SRTQListWidget::releaseRowsOutside(int first, int last)
{
    pruneBuiltRows();
    const QList<BuiltRow> rows = m_builtRows;
    for (const BuiltRow& built : rows) {
        const int index = built.index.row();
        // A row with the focus or with an edit of its own never shows just its stored line.
        if ((index >= first && index <= last) || !built.widget->showsStoredLine())
            continue;
        QPointer<SRTCustomItem> widget = built.widget;
        removeItemWidget(item(index));
        if (widget)
            widget->deleteLater();
    }
    pruneBuiltRows();
}

void SRTQListWidget::followKeyboard()
{
    if (m_buildingRows || m_changingRows || !isVisible())
        return;
    // Whatever brought the keyboard into a line's field (a click, Tab, an arrow, the program),
    // the user is on that line now: it is the highlighted line, and Return and the arrows go on
    // from it. It is the field they are about to type into or press, so once no mouse button
    // is down its row is wholly in sight, not cut by the view's edge.
    const int index = rowHolding(QApplication::focusWidget());
    if (index < 0)
        return;
    if (index != currentRow())
        setCurrentRow(index);
    // The view's own check of a row in sight repaints it: most steps land on one in sight.
    const QModelIndex line = model()->index(index, 0);
    if (!viewport()->rect().contains(visualRect(line)))
        scrollTo(line);
}
