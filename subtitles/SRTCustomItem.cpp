#include "SRTCustomItem.h"

#include "My_video_subORC.h"
#include "SRTQTime.h"
#include "ui_SRTCustomItem.h"

#include <QApplication>
#include <QDebug>
#include <QMenu>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>

#include <optional>

namespace {

// The border of an accepted (green) or refused (red) field, selected by its object name.
QString fieldStyle(const QWidget* field, bool accepted)
{
    return QStringLiteral("#%1{\nborder: 1px solid %2;\nborder-radius:3px;\n}")
        .arg(field->objectName(), accepted ? QStringLiteral("rgb(0, 85, 0)") : QStringLiteral("red"));
}

// Switches a field to green or red. Every keystroke of a text field lands here, and a new
// style sheet re-polishes the widget, so an unchanged colour leaves the sheet alone.
void markField(QWidget* field, bool accepted)
{
    const QString style = fieldStyle(field, accepted);
    if (field->styleSheet() != style)
        field->setStyleSheet(style);
}

// A field last marked refused (red): what it shows is not in the line.
bool markedRefused(const QWidget* field)
{
    return field->styleSheet() != fieldStyle(field, true);
}

// What a text field holds, to be stored. toPlainText() would turn a no-break space into a
// plain one (French spacing, numbers with units); the raw text keeps it, and only the
// document's paragraph and line separators (and frame marks of pasted rich text) become
// the line feeds that the lines use.
QString fieldText(const QTextEdit* field)
{
    QString text = field->document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1))
            c = u'\n';
    }
    return text;
}

// A stored text as a field built from it reads back: a field ends a line at CR LF, CR,
// U+2028 and U+2029 as at LF.
QString asReadFromField(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar& c : text) {
        if (c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    }
    return text;
}

// The milliseconds of a time field's text; none for a text that is no time.
std::optional<qint64> timeOfText(const QString& text)
{
    SRTQTime time;
    if (text.isEmpty() || !time.fromSRTString(text))
        return std::nullopt;
    return time.getAllms();
}

} // namespace

SRTCustomItem::SRTCustomItem(My_video_subORC* subORC, QString uuid)
    : QWidget(nullptr)
    , ui(std::make_unique<Ui_SRTCustomItemClass>())
{
    ui->setupUi(this);
    this->subORC = subORC;
    this->uuid = uuid;

    const My_video_subItem* line = subORC ? subORC->itemOfUuid(uuid) : nullptr;
    if (!line)
        return;

    const QString timeFormat = SRTQTime::textFormat();
    ui->lineEdit->setText(SRTQTime(line->startMs).toString(timeFormat));
    ui->lineEdit_2->setText(SRTQTime(line->endMs).toString(timeFormat));
    // Plain text: a line such as "<i>Hi</i>" is shown, edited and stored as typed.
    ui->textEdit->setPlainText(line->rawText);

    auto* validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9:,]+$")), this);
    ui->lineEdit->setValidator(validator);
    ui->lineEdit_2->setValidator(validator);

    ui->index_label->setText(QString::number(subORC->indexOfUuid(uuid)));

    // The translation field edits one language for the row's whole life.
    const QString code = subORC->translate_languages.value(0);
    if (!code.isEmpty()) {
        ui->textEdit_2->setPlainText(line->translations.value(code));
        connect(ui->textEdit_2, &QTextEdit::textChanged, this, [this, code] { onTranslationTextChanged(code); });
    }

    // Connected after the fields are filled, so building the row stores nothing.
    connect(ui->lineEdit, &QLineEdit::editingFinished, this, &SRTCustomItem::onStartTimeEdited);
    connect(ui->lineEdit_2, &QLineEdit::editingFinished, this, &SRTCustomItem::onEndTimeEdited);
    connect(ui->textEdit, &QTextEdit::textChanged, this, &SRTCustomItem::onSourceTextChanged);
    connect(ui->seektoolButton, &QPushButton::clicked, this, &SRTCustomItem::onSeekClicked);
    connect(ui->addpushButton, &QPushButton::clicked, this, &SRTCustomItem::onAddClicked);
    connect(ui->delpushButton, &QPushButton::clicked, this, &SRTCustomItem::onDeleteClicked);
}

SRTCustomItem::SRTCustomItem(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui_SRTCustomItemClass>())
{
    ui->setupUi(this);
    ui->lineEdit->setText(QStringLiteral("ssss"));
}

SRTCustomItem::~SRTCustomItem() = default;

void SRTCustomItem::updataIndexUi()
{
    if (subORC)
        ui->index_label->setText(QString::number(subORC->indexOfUuid(uuid)));
}

void SRTCustomItem::setUiobjPtr(void* ptr)
{
    uiobjPtr = ptr;
}

void SRTCustomItem::setnowTime(qint64 time)
{
    nowTime = time;
}

void SRTCustomItem::synNowtimeFromUiobj()
{
}

void SRTCustomItem::addMyMenuInit()
{
    for (QLineEdit* field : { ui->lineEdit, ui->lineEdit_2 }) {
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(field, &QWidget::customContextMenuRequested, this, [this, field](const QPoint& pos) {
            // The menu is the field's child: it may go with the row while it runs.
            QPointer<QMenu> menu = field->createStandardContextMenu();
            QAction* insertTime = menu->addAction(tr("插入当前时间点"));
            connect(insertTime, &QAction::triggered, field,
                [this, field] { field->setText(SRTQTime(nowTime).toString(SRTQTime::textFormat())); });
            menu->exec(field->mapToGlobal(pos));
            delete menu;
        });
    }
    ui->textEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->textEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QPointer<QMenu> menu = ui->textEdit->createStandardContextMenu(pos);
        menu->addAction(tr("识别当前时间内容"));
        menu->exec(ui->textEdit->mapToGlobal(pos));
        delete menu;
    });
}

QList<QWidget*> SRTCustomItem::tabChain() const
{
    return { ui->seektoolButton, ui->lineEdit, ui->lineEdit_2, ui->textEdit, ui->textEdit_2,
        ui->addpushButton, ui->delpushButton };
}

qsizetype SRTCustomItem::fieldOf(const QWidget* widget) const
{
    const QList<QWidget*> fields = tabChain();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields.at(i) == widget || fields.at(i)->isAncestorOf(widget))
            return i;
    }
    return -1;
}

bool SRTCustomItem::showsStoredLine() const
{
    const My_video_subItem* line = subORC ? subORC->itemOfUuid(uuid) : nullptr;
    if (!line || isAncestorOf(QApplication::focusWidget()))
        return false;
    for (const QWidget* field : { static_cast<QWidget*>(ui->lineEdit), static_cast<QWidget*>(ui->lineEdit_2),
             static_cast<QWidget*>(ui->textEdit) }) {
        if (markedRefused(field))
            return false;
    }
    const QString timeFormat = SRTQTime::textFormat();
    const QString code = subORC->translate_languages.value(0);
    return ui->lineEdit->text() == SRTQTime(line->startMs).toString(timeFormat)
        && ui->lineEdit_2->text() == SRTQTime(line->endMs).toString(timeFormat)
        && fieldText(ui->textEdit) == asReadFromField(line->rawText)
        && (code.isEmpty() || fieldText(ui->textEdit_2) == asReadFromField(line->translations.value(code)));
}

bool SRTCustomItem::holdsNoTime(const QWidget* field) const
{
    if (field != ui->lineEdit && field != ui->lineEdit_2)
        return false;
    return !timeOfText(static_cast<const QLineEdit*>(field)->text());
}

SRTCustomItem::EditPlace SRTCustomItem::editPlace(const QWidget* focused) const
{
    EditPlace place;
    place.field = fieldOf(focused);
    const QList<QWidget*> fields = tabChain();
    if (place.field < 0)
        return place;
    if (const auto* time = qobject_cast<const QLineEdit*>(fields.at(place.field))) {
        place.position = time->cursorPosition();
        place.anchor = !time->hasSelectedText()      ? place.position
            : place.position == time->selectionStart() ? time->selectionEnd()
                                                       : time->selectionStart();
        // A time typed and not yet taken, or refused, is in the field only.
        const My_video_subItem* line = subORC ? subORC->itemOfUuid(uuid) : nullptr;
        const qint64 stored = !line ? -1 : time == ui->lineEdit ? line->startMs : line->endMs;
        place.refused = markedRefused(time);
        place.carriesText = place.refused || time->text() != SRTQTime(stored).toString(SRTQTime::textFormat());
        place.text = time->text();
    } else if (const auto* text = qobject_cast<const QTextEdit*>(fields.at(place.field))) {
        const QTextCursor cursor = text->textCursor();
        place.anchor = cursor.anchor();
        place.position = cursor.position();
        // An emptied source text is refused: the line still holds the text before it.
        place.refused = text == ui->textEdit && markedRefused(text);
        place.carriesText = place.refused;
        place.text = fieldText(text);
    }
    return place;
}

QWidget* SRTCustomItem::resumeEdit(const EditPlace& place)
{
    const QList<QWidget*> fields = tabChain();
    if (place.field < 0 || place.field >= fields.size())
        return nullptr;
    QWidget* field = fields.at(place.field);
    if (auto* time = qobject_cast<QLineEdit*>(field)) {
        if (place.carriesText) {
            time->setText(place.text);
            markField(time, !place.refused);
        }
        const int length = int(time->text().size());
        const int anchor = qBound(0, place.anchor, length);
        const int position = qBound(0, place.position, length);
        if (anchor == position)
            time->setCursorPosition(position);
        else
            time->setSelection(anchor, position - anchor);
    } else if (auto* text = qobject_cast<QTextEdit*>(field)) {
        // Setting it runs the field's own rule, which marks an emptied text refused again.
        if (place.carriesText)
            text->setPlainText(place.text);
        const int end = text->document()->characterCount() - 1;
        QTextCursor cursor(text->document());
        cursor.setPosition(qBound(0, place.anchor, end));
        cursor.setPosition(qBound(0, place.position, end), QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
    }
    return field;
}

void SRTCustomItem::onStartTimeEdited()
{
    onTimeEdited(ui->lineEdit, true);
}

void SRTCustomItem::onEndTimeEdited()
{
    onTimeEdited(ui->lineEdit_2, false);
}

void SRTCustomItem::onTimeEdited(QLineEdit* field, bool isStart)
{
    const std::optional<qint64> time = timeOfText(field->text());
    if (!time) {
        qDebug() << "erro";
        markField(field, false);
        // Any focus change hides a tool tip, and the edit finishes on one (leaving the field, or
        // Return, which the list answers by focusing a text): show it once that is over.
        QTimer::singleShot(0, field, [field] {
            QToolTip::showText(field->mapToGlobal(QPoint(100, 0)), QStringLiteral("error format '00:00:00,000'"), field);
        });
        return;
    }
    markField(field, true);
    if (My_video_subItem* line = subORC->itemOfUuid(uuid))
        (isStart ? line->startMs : line->endMs) = *time;
}

void SRTCustomItem::onSourceTextChanged()
{
    const QString text = fieldText(ui->textEdit);
    if (text.isEmpty()) {
        // An empty source line is refused; the document keeps the last text.
        qDebug() << "erro";
        markField(ui->textEdit, false);
        return;
    }
    markField(ui->textEdit, true);
    if (My_video_subItem* line = subORC->itemOfUuid(uuid)) {
        line->rawText = text;
        emit sourceTextEdited();
    }
}

void SRTCustomItem::onTranslationTextChanged(const QString& code)
{
    // An emptied translation is stored empty: what is exported is what the field shows.
    if (My_video_subItem* line = subORC->itemOfUuid(uuid))
        line->translations[code] = fieldText(ui->textEdit_2);
}

void SRTCustomItem::onSeekClicked()
{
    if (const My_video_subItem* line = subORC->itemOfUuid(uuid))
        emit setVideoPosition(line->startMs);
}

void SRTCustomItem::onAddClicked()
{
    emit add_obj(uuid);
}

void SRTCustomItem::onDeleteClicked()
{
    emit del_obj(uuid);
}
