#include <QObject>
#include "WidgetTestSupport.h"
class TPending : public QObject { Q_OBJECT };
TARNWISE_WIDGET_TEST_MAIN(TPending)
#include "dictionary_dialogs_test.moc"
