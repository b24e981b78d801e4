// The texts of the mail page: sizes, dates, reply headers and attachment entries; and which attachments may be
// opened.
#include "FrameEmail.h"

#include <QMimeDatabase>
#include <QRegularExpression>

#include "KvCurFuncLibs.h"

namespace KvMailPage {

// Up to 1024 bytes the count is shown bare; from 1025 to 1048576 it is divided by 1024; above that
// by 1048576, both with two decimals. For example, 1024 gives "1024B", 1536 gives "1.50KB" and
// 1048576 gives "1024.00KB".
QString MailSizeText(std::int64_t size)
{
    if (size >= 1048577)
        return QString::number(double(size) / 1048576.0, 'f', 2) + QStringLiteral("MB");
    if (size < 1025)
        return QString::number(size) + QLatin1Char('B');
    return QString::number(double(size) / 1024.0, 'f', 2) + QStringLiteral("KB");
}

// The field is a stored number given as text. Its thresholds are strict and 'g' drops trailing
// zeros, so 2048 gives "2KB" and 1536 gives "1.5KB".
QString AttachmentSizeText(const QString& sizeField)
{
    if (sizeField.isEmpty())
        return QStringLiteral("未知");
    bool ok = false;
    const double size = sizeField.toDouble(&ok);
    // Text that is not a number is shown exactly as stored.
    if (!ok)
        return sizeField;
    // 15 significant digits, as the numbers are written in full.
    if (size > 1048576)
        return QString::number(size / 1048576.0, 'g', 15) + QStringLiteral("MB");
    if (size > 1024)
        return QString::number(size / 1024.0, 'g', 15) + QStringLiteral("KB");
    // At or below 1024 the field comes back as written, with no unit added.
    return sizeField;
}

// Each part is padded with zeros, the year to four digits and the month and day to two, so month 3
// reads "03".
QString MailDateText(kv::TDateTime date)
{
    const kv::TDateTimeParts p = kv::DecodeDateTime(date);
    return QStringLiteral("%1年%2月%3日")
        .arg(p.year, 4, 10, QLatin1Char('0'))
        .arg(p.month, 2, 10, QLatin1Char('0'))
        .arg(p.day, 2, 10, QLatin1Char('0'));
}

QString ReplySubject(const QString& subject) { return QStringLiteral("回复“") + subject + QStringLiteral("”"); }

QString ReplyAddress(const QString& from)
{
    const int open = from.indexOf(QLatin1Char('<'));
    // The closing bracket is only looked for after an opening one; with no '<', close stays -1 and
    // the bracket branch is skipped.
    const int close = open >= 0 ? from.indexOf(QLatin1Char('>'), open + 1) : -1;
    if (close > open)
        return from.mid(open + 1, close - open - 1).trimmed();
    // A '<' without a later '>' also lands here, and the first word that passes IsEmailAddress
    // wins.
    for (const QString& word : from.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (KvCurFuncLibs::IsEmailAddress(word.toStdString()))
            return word;
    return QString();
}

// The entry is split at its first two '=' only, and the third part keeps any further '='. For
// example, "a" gives {a, "", ""}, "a=b" gives {a, b, ""} and "a=b=c=d" gives {a, b, "c=d"}.
TAttachmentEntry ParseAttachment(const std::string& entry)
{
    const QString text = QString::fromStdString(entry);
    const int first = text.indexOf(QLatin1Char('='));
    if (first < 0)
        return {text, QString(), QString()};
    const int second = text.indexOf(QLatin1Char('='), first + 1);
    if (second < 0)
        return {text.left(first), text.mid(first + 1), QString()};
    return {text.left(first), text.mid(first + 1, second - first - 1), text.mid(second + 1)};
}

namespace {

// A type of the kinds that may be opened: pictures (not SVG, which carries scripts), audio, video, PDF, office
// documents without macros, archives, plain text.
bool OpenableType(const QMimeType& type)
{
    const QString name = type.name();
    // The list is built once and shared by every call.
    static const QStringList exact = {
        QStringLiteral("application/pdf"),          QStringLiteral("text/plain"),
        QStringLiteral("text/csv"),                 QStringLiteral("application/rtf"),
        QStringLiteral("application/msword"),       QStringLiteral("application/x-ole-storage"),
        QStringLiteral("application/zip"),          QStringLiteral("application/x-7z-compressed"),
        QStringLiteral("application/vnd.rar"),      QStringLiteral("application/x-rar"),
        QStringLiteral("application/x-rar-compressed"), QStringLiteral("application/gzip"),
        QStringLiteral("application/x-tar"),        QStringLiteral("application/x-compressed-tar"),
        QStringLiteral("application/x-bzip"),       QStringLiteral("application/x-bzip2"),
        QStringLiteral("application/x-bzip-compressed-tar"), QStringLiteral("application/x-xz"),
        QStringLiteral("application/x-xz-compressed-tar"), QStringLiteral("application/x-zerosize"),
    };
    if (exact.contains(name))
        return true;
    // This check must come before the office prefixes below, which would otherwise accept
    // macro-enabled variants such as those under application/vnd.ms-excel.
    if (name.contains(QLatin1String("macroenabled"), Qt::CaseInsensitive))
        return false;
    if (name.startsWith(QLatin1String("image/")))
        return name != QLatin1String("image/svg+xml") && name != QLatin1String("image/svg+xml-compressed");
    if (name.startsWith(QLatin1String("audio/")) || name.startsWith(QLatin1String("video/")))
        return true;
    return name.startsWith(QLatin1String("application/vnd.ms-excel")) ||
           name.startsWith(QLatin1String("application/vnd.ms-powerpoint")) ||
           name.startsWith(QLatin1String("application/vnd.ms-word")) ||
           name.startsWith(QLatin1String("application/vnd.openxmlformats-officedocument.")) ||
           name.startsWith(QLatin1String("application/vnd.oasis.opendocument."));
}

} // namespace

// The type guessed from the name's extension and the type guessed from the bytes must both be
// openable. A file named as a picture whose content is another kind is refused, and so is any type
// outside the lists, such as an unrecognised one.
bool SafeToOpen(const QString& path)
{
    const QMimeDatabase types;
    return OpenableType(types.mimeTypeForFile(path, QMimeDatabase::MatchExtension)) &&
           OpenableType(types.mimeTypeForFile(path, QMimeDatabase::MatchContent));
}

} // namespace KvMailPage
