#include "pagestyle.h"

#include "usersettings.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

const QString kGroup = QStringLiteral("page");

// A value edited by hand may be no number at all; "nan" and "inf" read as
// numbers but have no place in a range.
double numberOr(const QVariant& value, double fallback) {
  bool ok = false;
  const double number = value.toDouble(&ok);
  return ok && std::isfinite(number) ? number : fallback;
}

int wholeNumberOr(const QVariant& value, int fallback) {
  bool ok = false;
  const int number = value.toInt(&ok);
  return ok ? number : fallback;
}

// QVariant::toBool takes any text but "", "0" and "false" for true.
std::optional<bool> truthOf(const QVariant& value) {
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  const QString text = value.toString().trimmed().toLower();
  if (text == QLatin1String("true") || text == QLatin1String("1")) return true;
  if (text == QLatin1String("false") || text == QLatin1String("0")) return false;
  return std::nullopt;
}

// By division, so that 1.3 comes out as the number that "1.3" reads as.
double onSteps(double value, int stepsPerUnit) {
  return std::round(value * stepsPerUnit) / stepsPerUnit;
}

// 0 is the editor's width; a column narrower than kMinCharsPerLine is made
// that wide.
int columnChars(int chars, int least) {
  chars = std::clamp(chars, least, PageStyle::kMaxCharsPerLine);
  return chars > 0 && chars < PageStyle::kMinCharsPerLine ? PageStyle::kMinCharsPerLine : chars;
}

// The faces that set every full-width character in a full square, in the
// order they are preferred: IPA's on Debian, Noto's on most other Linux
// systems. IPAex is proportional for Latin letters only, its full-width
// characters keep their cells. The P faces (IPAPGothic, IPAPMincho,
// MS PGothic, …) are never the default: they draw full-width digits and
// punctuation narrower, and the writer can no longer tell ３ from 3 or （
// from ( while typing, which a manuscript for submission must get right.
const char* const kPreferredFaces[] = {
    "IPAGothic",   "IPAMincho",   "Noto Sans CJK JP", "Noto Serif CJK JP", "Noto Sans Mono CJK JP",
    "IPAexGothic", "IPAexMincho",
};

}  // namespace

PageStyle loadPageStyle(const QString& settingsFile) {
  const std::unique_ptr<QSettings> settings = OpenUserSettings(settingsFile, kGroup);
  PageStyle s;
  s.family = settings->value("family").toString();
  if (s.family.isEmpty() || !QFontDatabase::hasFamily(s.family)) s.family = defaultJapaneseFace();
  // Stored values come onto the steps the dialog offers, so that opening it
  // and pressing OK changes nothing.
  s.lineSpacing = onSteps(std::clamp(numberOr(settings->value("lineSpacing"), s.lineSpacing),
                                     PageStyle::kMinLineSpacing, PageStyle::kMaxLineSpacing),
                          10);
  s.marginChars =
      onSteps(std::clamp(numberOr(settings->value("marginChars"), s.marginChars), 0.0, PageStyle::kMaxMarginChars), 2);
  s.charsPerLine = columnChars(wholeNumberOr(settings->value("charsPerLine"), s.charsPerLine), 0);
  s.focusCharsPerLine = columnChars(wholeNumberOr(settings->value("focusCharsPerLine"), s.focusCharsPerLine),
                                    PageStyle::kMinCharsPerLine);
  s.typewriter = truthOf(settings->value("typewriter")).value_or(s.typewriter);
  return s;
}

void storePageStyle(const PageStyle& style, const QString& settingsFile) {
  const std::unique_ptr<QSettings> settings = OpenUserSettings(settingsFile, kGroup);
  settings->setValue("family", style.family);
  settings->setValue("lineSpacing", style.lineSpacing);
  settings->setValue("marginChars", style.marginChars);
  settings->setValue("charsPerLine", style.charsPerLine);
  settings->setValue("focusCharsPerLine", style.focusCharsPerLine);
  settings->setValue("typewriter", style.typewriter);
}

QStringList japaneseFaces() {
  QStringList faces = QFontDatabase::families(QFontDatabase::Japanese);
  faces.removeIf([](const QString& face) { return face.startsWith(QLatin1Char('@')); });
  std::sort(faces.begin(), faces.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return faces;
}

bool isProportionalFaceName(const QString& family) {
  // A P (or full-width Ｐ) right before the face's kind, as in IPAPGothic,
  // "MS PMincho", "IPA Pゴシック", "BIZ UDPGothic"; and the UI faces, whose
  // kana are narrowed for menus.
  static const QRegularExpression pattern(QStringLiteral("[PＰ]\\s*(Gothic|Mincho|ゴシック|明朝)|\\bUI\\b"));
  return pattern.match(family).hasMatch();
}

bool drawsFullWidthFull(const QString& family) {
  if (family.isEmpty() || !QFontDatabase::hasFamily(family)) return false;
  QFont font(family);
  // The face's own glyphs, not those borrowed from another for a character
  // it lacks; large and unhinted, so that 1 % is more than rounding.
  font.setStyleStrategy(QFont::NoFontMerging);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setPixelSize(200);
  const QFontMetricsF metrics(font);
  const qreal cell = metrics.horizontalAdvance(QStringLiteral("あ"));
  if (cell <= 0) return false;
  for (const QChar c : QStringLiteral("３（：？―"))
    if (std::abs(metrics.horizontalAdvance(c) - cell) > cell * 0.01) return false;
  return true;
}

QString defaultJapaneseFace() {
  // The installed faces go by the desktop language's names (IPAゴシック
  // under a Japanese locale, IPAGothic otherwise): a preferred face is taken
  // by the name the font system resolves it to.
  const QStringList installed = japaneseFaces();
  for (const char* face : kPreferredFaces) {
    const QString resolved = QFontInfo(QFont(QLatin1String(face))).family();
    if (installed.contains(resolved) && !isProportionalFaceName(resolved) && drawsFullWidthFull(resolved))
      return resolved;
  }
  QStringList faces = installed;
  faces.removeIf(isProportionalFaceName);
  for (const QString& face : faces)
    if (drawsFullWidthFull(face)) return face;
  // None measures up (a face may draw its dash short): a Japanese face at
  // least, rather than the application's, which on Linux is proportional.
  if (!faces.isEmpty()) return faces.first();
  return QGuiApplication::font().family();
}
