#include "PuzzleMemo.h"

#include <QMimeData>
#include <QTextCursor>

TPuzzleMemo::TPuzzleMemo(QWidget* parent) : QPlainTextEdit(parent) {}

void TPuzzleMemo::insertFromMimeData(const QMimeData* source) {
  // The memo holds plain text only: the text is put in where the cursor
  // stands, in place of the selection, as one step to undo. The memo's own
  // way makes a document of the text first and then copies it in.
  if (!source || !source->hasText() || isReadOnly()) return;
  QTextCursor cursor = textCursor();
  cursor.insertText(source->text());
  setTextCursor(cursor);
  ensureCursorVisible();
}
