#pragma once

#include <QList>
#include <QListWidget>
#include <QMutex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include <utility>

class My_video_subORC;
class SRTCustomItem;

// The list of a document's subtitle lines: list row i edits line i through its row widget
// (SRTCustomItem). A row widget costs a few hundred kilobytes and milliseconds, so they are
// built as their rows come into view or as Tab reaches them, and rows far out of view that
// show just their stored line are dropped again: a long document opens at once and stays
// small, and every row the user can see or reach is a full row.
class SRTQListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit SRTQListWidget(QWidget* parent = nullptr);
    ~SRTQListWidget() override;

    // Binds the document (not owned) and the owner pointer handed to every row; builds nothing.
    void addData(My_video_subORC* subORC, void* uiobjPtr);
    // Rebuilds every row from the document; `buttonsEnabled` enables the rows' add and delete buttons.
    void reloadData(bool buttonsEnabled);
    // A new row for the line with id `uuid`, wired to this list.
    SRTCustomItem* createSRTCustomItem(My_video_subORC* subORC, QString uuid);
    // Inserts a new line after the line with id `uuid` (a row's add button).
    void add_obj(QString uuid);
    // Deletes the line with id `uuid` and its row (a row's delete button).
    void del_obj(QString uuid);
    // The menu of an empty list: "新建字幕块" adds a first line.
    void showContextMenu(const QPoint& globalPos);

    // The row widget of list row `row`, built now if it was not yet; null outside the list.
    SRTCustomItem* customItemAt(int row);

public slots:
    // Makes current, and centres, the first row whose line contains the play time `nowTime`.
    void nowTime(qint64 nowTime);

signals:
    void setVideoPosition(qint64 time);
    // The lines' source texts changed here: a row stored a new text, or a line was added or
    // deleted (the host's points estimate follows them). Emitted once per change, after it.
    void linesEdited();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Stands still while a mouse button pressed on the rows is down (see m_buttonsPressedOnRows).
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void showEvent(QShowEvent* event) override;
    // Tab and Shift+Tab from a row go by row order to the next field, row or widget after the list;
    // Tab from the list itself goes into its rows, Shift+Tab on before the list.
    bool focusNextPrevChild(bool next) override;
    // Tab and Shift+Tab into the list from outside go on into a row (entryField).
    void focusInEvent(QFocusEvent* event) override;
    // The same for a walk of the window's tab chain that lands straight in a row's field; and
    // a press and release on a row's control; Up and Down on a row's button.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes `row` the widget of list row `index`.
    void adoptRow(int index, SRTCustomItem* row);
    SRTCustomItem* builtRow(int index) const;
    // Makes the row holding `control` the current row (the user clicked on its line).
    void makeRowCurrent(QWidget* control);
    // Up (-1) or Down (+1): the current row moves, and a keyboard in a row's field goes with it.
    void stepCurrentRow(int step);
    // Gives the keyboard to `field` of `row`, or to the row's text where that field is off.
    void focusField(SRTCustomItem* row, QWidget* field);
    // True while a mouse button pressed on the rows is down (see m_buttonsPressedOnRows).
    bool mouseHeldOnRows();
    void pruneBuiltRows();
    int rowOfWidget(const QWidget* row);
    // The list row whose row widget holds `widget`; -1 outside the rows and for a row being released.
    int rowHolding(const QWidget* widget);
    // The field that Tab (`next`) or Shift+Tab reaches from `focused` in row `index` (the row's
    // first or last field for a `focused` outside it), building the row it lands in; null past
    // either end of the list.
    QWidget* fieldAfter(int index, const QWidget* focused, bool next);
    // The nearest widget after (`next`) or before the list in the window's tab chain.
    QWidget* widgetBeyondList(bool next);
    // Where Tab (`next`) or Shift+Tab enters the rows from outside: the first or last field of
    // the current row, or with none of the first or last row in view; null without rows.
    QWidget* entryField(bool next);
    // Gives `target` the focus as this list's own step, which the redirections leave alone.
    void moveFocus(QWidget* target, Qt::FocusReason reason);
    // The first and last rows that show in the viewport; -1 for both when none does.
    std::pair<int, int> rowsInView();
    void renumberRows();
    void buildRowsAround(int first, int last);
    // Builds the rows in view and brings the focused row into view (after a change of the rows).
    void buildReachableRows();
    void buildRowsInView();
    // After every change of the keyboard focus, the rows or the mouse buttons: the line with the
    // keyboard is the current line and, once no mouse button is down, wholly in view.
    void followKeyboard();
    void releaseRowsOutside(int first, int last);
    QListWidgetItem* newItem(const QString& lineId, const QSize& sizeHint) const;

    QMutex listMutex;
    My_video_subORC* subORC = nullptr;
    void* uiobjPtr = nullptr;
    int rememberedRow = 0;

    // The row widgets that exist, with the list rows they sit on (persistent across inserts
    // and removals); pruned of rows that the view has released.
    struct BuiltRow
    {
        QPointer<SRTCustomItem> widget;
        QPersistentModelIndex index;
    };
    QList<BuiltRow> m_builtRows;
    bool m_rowButtonsEnabled = true; // given to rows built after the last reload
    bool m_buildingRows = false;     // a pass of building rows is running
    // Rows are being added, removed or rebuilt: the passes wait, since the model is
    // between states while the view releases rows (which moves the focus).
    bool m_changingRows = false;
    bool m_steeringFocus = false; // the list is moving the focus itself (moveFocus)
    // The mouse button pressed on the rows, while it is down. The press may have given a
    // control the focus and made its row current, both of which scroll that row into sight;
    // done then, the control moves from under the mouse and the release misses it.
    Qt::MouseButtons m_buttonsPressedOnRows = Qt::NoButton;
    // Ended in the destructor: the rows go after it, and the focus leaving a row calls back.
    QMetaObject::Connection m_focusConnection;
};
