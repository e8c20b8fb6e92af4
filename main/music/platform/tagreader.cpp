#include "music/platform/tagreader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

namespace tw::library {

namespace {

QString text(const TagLib::String& s) { return QString::fromStdString(s.to8Bit(true)).trimmed().normalized(QString::NormalizationForm_C); }

QByteArray bytes(const TagLib::ByteVector& v) { return QByteArray(v.data(), int(v.size())); }

// Front cover first, else the first picture.
QByteArray fromId3(TagLib::ID3v2::Tag* tag)
{
    if (!tag) return {};
    QByteArray first;
    for (auto* frame : tag->frameList("APIC")) {
        auto* pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!pic) continue;
        if (pic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) return bytes(pic->picture());
        if (first.isEmpty()) first = bytes(pic->picture());
    }
    return first;
}

QByteArray fromPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures)
{
    QByteArray first;
    for (auto* pic : pictures) {
        if (pic->type() == TagLib::FLAC::Picture::FrontCover) return bytes(pic->data());
        if (first.isEmpty()) first = bytes(pic->data());
    }
    return first;
}

QByteArray embeddedPicture(TagLib::File* file)
{
    if (auto* f = dynamic_cast<TagLib::FLAC::File*>(file)) {
        QByteArray p = fromPictures(f->pictureList());
        if (p.isEmpty() && f->hasXiphComment()) p = fromPictures(f->xiphComment()->pictureList());
        if (p.isEmpty() && f->hasID3v2Tag()) p = fromId3(f->ID3v2Tag());
        return p;
    }
    if (auto* f = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) return f->tag() ? fromPictures(f->tag()->pictureList()) : QByteArray();
    if (auto* f = dynamic_cast<TagLib::Ogg::Opus::File*>(file)) return f->tag() ? fromPictures(f->tag()->pictureList()) : QByteArray();
    if (auto* f = dynamic_cast<TagLib::MPEG::File*>(file)) return f->hasID3v2Tag() ? fromId3(f->ID3v2Tag()) : QByteArray();
    if (auto* f = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) return f->hasID3v2Tag() ? fromId3(f->ID3v2Tag()) : QByteArray();
    if (auto* f = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) return f->hasID3v2Tag() ? fromId3(f->tag()) : QByteArray();
    if (auto* f = dynamic_cast<TagLib::MP4::File*>(file)) {
        if (!f->tag() || !f->tag()->contains("covr")) return {};
        const auto covers = f->tag()->item("covr").toCoverArtList();
        return covers.isEmpty() ? QByteArray() : bytes(covers.front().data());
    }
    return {};
}

// iTunes advisory values: 2 clean, 1 or 4 explicit.
std::optional<QString> advisory(int value)
{
    if (value == 2) return QStringLiteral("clean");
    if (value == 1 || value == 4) return QStringLiteral("explicit");
    return std::nullopt;
}

std::optional<QString> contentRating(TagLib::File* file)
{
    if (auto* f = dynamic_cast<TagLib::MP4::File*>(file)) {
        if (f->tag() && f->tag()->contains("rtng")) return advisory(f->tag()->item("rtng").toByte());
        return std::nullopt;
    }
    const TagLib::PropertyMap props = file->properties();
    for (const char* key : {"ITUNESADVISORY", "CONTENTRATING"}) {
        auto it = props.find(key);
        if (it == props.end() || it->second.isEmpty()) continue;
        const QString v = text(it->second.front()).toLower();
        if (v == QLatin1String("clean")) return v;
        if (v == QLatin1String("explicit")) return v;
        bool ok = false;
        const int n = v.toInt(&ok);
        if (ok) return advisory(n);
    }
    return std::nullopt;
}

}  // namespace

const QStringList& audioExtensions()
{
    static const QStringList exts = {"flac", "ogg", "oga", "opus", "mp3", "m4a", "mp4", "aac",
                                     "wav",  "aif", "aiff", "wv",  "ape", "mpc", "spx", "wma"};
    return exts;
}

bool isAudioFile(const QString& fileName)
{
    return audioExtensions().contains(QFileInfo(fileName).suffix().toLower());
}

bool isPreviewFile(const QString& fileName)
{
    return QFileInfo(fileName).completeBaseName().endsWith(QLatin1String(".preview"), Qt::CaseInsensitive);
}

FileTags readTags(const QString& absolutePath)
{
    FileTags out;
    const QByteArray name = QFile::encodeName(absolutePath);
    TagLib::FileRef ref(name.constData(), true, TagLib::AudioProperties::Average);
    if (ref.isNull() || !ref.file() || !ref.file()->isValid()) return out;
    const TagLib::AudioProperties* audio = ref.audioProperties();
    if (!audio || audio->sampleRate() <= 0 || audio->lengthInMilliseconds() <= 0) return out;
    out.readable = true;
    out.duration = audio->lengthInMilliseconds() / 1000.0;
    if (const TagLib::Tag* tag = ref.tag()) {
        out.artist = text(tag->artist());
        out.title = text(tag->title());
        out.album = text(tag->album());
        if (tag->year() > 0) out.year = int(tag->year());
    }
    out.rating = contentRating(ref.file());
    out.picture = embeddedPicture(ref.file());
    return out;
}

void fallbackFromFileName(const QString& fileName, QString& artist, QString& title)
{
    QString stem = QFileInfo(fileName).completeBaseName().normalized(QString::NormalizationForm_C);
    static const QRegularExpression trackNumber(QStringLiteral("^\\d{1,3}(\\s*[.\\-_]\\s*|\\s+)"));
    const QString numbered = stem;
    stem.remove(trackNumber);
    if (stem.trimmed().isEmpty()) stem = numbered;
    const int dash = stem.indexOf(QLatin1String(" - "));
    const QString fileArtist = dash >= 0 ? stem.left(dash).trimmed() : QString();
    const QString fileTitle = (dash >= 0 ? stem.mid(dash + 3) : stem).trimmed();
    if (artist.isEmpty()) artist = fileArtist;
    if (title.isEmpty()) title = fileTitle;
}

QString coverKey(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16));
}

bool storeCover(const QByteArray& encoded, const QString& folder, const QString& key)
{
    const QString target = folder + QLatin1Char('/') + key + QStringLiteral(".jpg");
    if (QFileInfo::exists(target)) return true;
    QImage image;
    if (!image.loadFromData(encoded)) return false;
    if (image.width() > 800 || image.height() > 800)
        image = image.scaled(800, 800, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(folder);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!image.save(&file, "JPG", 90)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString folderCoverFile(const QString& folder)
{
    static const QStringList names = {"cover", "folder", "front", "albumart", "album"};
    static const QStringList exts = {"jpg", "jpeg", "png", "webp"};
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Readable);
    for (const QString& base : names)
        for (const QString& entry : entries) {
            const QFileInfo fi(entry);
            if (fi.completeBaseName().compare(base, Qt::CaseInsensitive) == 0 &&
                exts.contains(fi.suffix().toLower()))
                return dir.filePath(entry);
        }
    return {};
}

}  // namespace tw::library
