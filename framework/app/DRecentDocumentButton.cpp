/*
 * Draws one recent document and reports a tap on it with the document's path. The path is held in
 * a QFileInfo, from which name, size, date and icon are taken on demand. sizeHint and paintEvent
 * share the same fonts, icon lookup and margin, so a change to one usually needs the other changed
 * as well.
 */
#include "framework/app/DRecentDocumentButton.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QtDebug>

#include "framework/app/InstalledFolders.h"
#include "framework/app/SizeText.h"

namespace {

// Keep this a plain aggregate: the arrays behind the suffix lists then live as long as the table.
// A constructor taking the list would leave it pointing at an array that is already gone.
struct TypeIcon {
  const char* file;
  std::initializer_list<const char*> suffixes;
};

// The first row whose suffixes hold the file's suffix wins.
const TypeIcon kTypeIcons[] = {
    {"fileType_XLS.png", {"xls", "xlt"}},
    {"fileType_XLSX.png", {"xlsx", "xlsm", "xltx", "xltm", "xlstm"}},
    {"fileType_DOC.png", {"doc", "dot"}},
    {"fileType_DOCX.png", {"docx", "docm", "dotx", "dotm"}},
    {"fileType_PPT.png", {"ppt", "pps", "pot"}},
    {"fileType_PPTX.png", {"pptx", "ppsx", "pptm", "ppsm", "potx", "potm"}},
};

const int kMargin = 8;

// Loads an icon file once and serves later paints from Qt's global pixmap cache, with the file
// name as key. An empty name gives a null pixmap, which has width and height 0.
QPixmap iconPixmap(const QString& file) {
  QPixmap pixmap;
  if (file.isEmpty() || QPixmapCache::find(file, &pixmap)) {
    return pixmap;
  }
  pixmap.load(file);
  QPixmapCache::insert(file, pixmap);
  return pixmap;
}

}  // namespace

DRecentDocumentButton::DRecentDocumentButton(const QString& path, QWidget* parent)
    : QPushButton(parent), fileInfo(path) {
  setFlat(true);
  setCheckable(false);
  connect(this, &QPushButton::clicked, this, &DRecentDocumentButton::buttonClicked);
}

// The leading :: is needed because this member hides the free function of the same name. QFileInfo
// caches what it reads, so a file that grows later shows its new size only in a newly made button.
QString DRecentDocumentButton::sizeText() const { return ::sizeText(fileInfo.size()); }

QSize DRecentDocumentButton::sizeHint() const {
  QPixmap icon = iconPixmap(iconFileFor(fileInfo.fileName()));
  int texts = QFontMetrics(nameFont()).height() + QFontMetrics(detailFont()).height();
  // The width is the base button's; the height fits the taller of icon and text lines. An icon 48
  // high beside texts of 40 gives 48 + 2 * 8 = 64.
  return QSize(QPushButton::sizeHint().width(), qMax(icon.height(), texts) + 2 * kMargin);
}

QString DRecentDocumentButton::iconFileFor(const QString& fileName) {
  // Only the part after the last dot counts: "Report.v2.DOCX" gives "docx". A name without a dot
  // gives an empty suffix, which matches no row.
  QString suffix = QFileInfo(fileName).suffix().toLower();
  for (const TypeIcon& icon : kTypeIcons) {
    for (const char* candidate : icon.suffixes) {
      if (suffix == QLatin1String(candidate)) {
        return iconPath(icon.file);
      }
    }
  }
  return QString();
}

QColor DRecentDocumentButton::nameColor() { return QColor(0, 149, 204); }

QColor DRecentDocumentButton::detailColor() { return QColor(210, 210, 210); }

QFont DRecentDocumentButton::nameFont() { return QFont("Sans", 16, 75, false); }

QFont DRecentDocumentButton::detailFont() { return QFont("Sans", 14, 25, false); }

void DRecentDocumentButton::buttonClicked() {
  qDebug() << "Recent Document " << fileInfo.filePath() << " clicked";
  emit recentDocumentClicked(fileInfo.filePath());
}

void DRecentDocumentButton::paintEvent(QPaintEvent* event) {
  // The base class paints the button itself first; icon and texts then go on top.
  QPushButton::paintEvent(event);
  QPainter painter(this);
  QPixmap icon = iconPixmap(iconFileFor(fileInfo.fileName()));
  int top = (height() - icon.height()) / 2;
  painter.drawPixmap(kMargin, top, icon);

  QDate modified = fileInfo.lastModified().date();
  // A missing file has no valid date; the text is then empty and its width 0, leaving the name
  // that much more room.
  QString date = modified.isValid() ? QLocale::system().toString(modified, QLocale::LongFormat) : QString();
  QFontMetrics detailMetrics(detailFont());
  QFontMetrics nameMetrics(nameFont());
  int dateWidth = detailMetrics.horizontalAdvance(date);
  QRect dateRect(width() - kMargin - dateWidth, top + icon.height() - detailMetrics.height(), dateWidth,
                 detailMetrics.height());
  int nameLeft = icon.width() + 2 * kMargin;
  // The name ends where the date begins. In a button 400 wide with a 48 wide icon and a 100 wide
  // date, the name starts at 48 + 16 = 64 and is 400 - 8 - 100 - 64 = 228 wide, ending at 292, the
  // date's left edge.
  QRect nameRect(nameLeft, top, width() - kMargin - dateWidth - nameLeft, nameMetrics.height());
  QRect sizeRect(nameRect.left(), dateRect.top(), nameRect.width(), dateRect.height());

  painter.setPen(detailColor());
  painter.setFont(detailFont());
  painter.drawText(dateRect, date);
  painter.drawText(sizeRect, sizeText());
  painter.setPen(nameColor());
  painter.setFont(nameFont());
  painter.drawText(nameRect, fileInfo.fileName());
}
