#include "musictest.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

namespace tw::test {

CatalogSong song(const QString& id, const QString& artist, const QString& title, std::optional<QString> album,
                 std::optional<int> year, std::optional<QString> rating, bool playable)
{
    CatalogSong s;
    s.id = id;
    s.playParameters = playable;
    s.artistName = artist;
    s.title = title;
    s.albumTitle = std::move(album);
    if (year) s.releaseDate = QDate(*year, 6, 1);
    s.contentRating = std::move(rating);
    s.duration = 200;
    return s;
}

QCoro::Task<std::optional<CatalogSong>> FakeCatalog::song(QString id)
{
    idRequests.push_back(id);
    if (auto e = idErrors.find(id); e != idErrors.end()) throw MusicError(e->second);
    if (auto s = songs.find(id); s != songs.end()) co_return s->second;
    co_return std::nullopt;
}

QCoro::Task<std::vector<CatalogSong>> FakeCatalog::search(QString term, int limit)
{
    const int attempt = int(std::count(searches.begin(), searches.end(), term));
    searches.push_back(term);
    auto it = terms.find(term);
    if (it == terms.end() || it->second.empty()) co_return std::vector<CatalogSong>{};
    const Attempt& a = it->second[std::min<std::size_t>(attempt, it->second.size() - 1)];
    if (a.error) throw MusicError(*a.error);
    std::vector<CatalogSong> out = a.songs;
    if (int(out.size()) > limit) out.resize(limit);
    co_return out;
}

bool makeTone(const QString& path, double seconds, int frequency)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), {"-q", "-n", "-r", "22050", "-c", "1", path, "synth", QString::number(seconds),
                                       "sine", QString::number(frequency)});
    if (!sox.waitForFinished(30000)) return false;
    return sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0 && QFileInfo(path).size() > 0;
}

namespace {
TagLib::String ts(const QString& s) { return TagLib::String(s.toStdString(), TagLib::String::UTF8); }

TagLib::ByteVector bv(const QByteArray& b) { return TagLib::ByteVector(b.constData(), unsigned(b.size())); }
}  // namespace

bool writeTags(const QString& path, const Tags& tags)
{
    const QByteArray name = QFile::encodeName(path);
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("wav")) {
        TagLib::RIFF::WAV::File f(name.constData());
        if (!f.isValid()) return false;
        auto* id3 = f.ID3v2Tag();
        id3->setArtist(ts(tags.artist));
        id3->setTitle(ts(tags.title));
        id3->setAlbum(ts(tags.album));
        id3->setYear(unsigned(tags.year));
        if (!tags.advisory.isEmpty()) {
            auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
            frame->setDescription("ITUNESADVISORY");
            frame->setText(ts(tags.advisory));
            id3->addFrame(frame);
        }
        if (!tags.picture.isEmpty()) {
            auto* pic = new TagLib::ID3v2::AttachedPictureFrame;
            pic->setMimeType("image/png");
            pic->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
            pic->setPicture(bv(tags.picture));
            id3->addFrame(pic);
        }
        return f.save();
    }
    if (ext == QLatin1String("mp3")) {
        TagLib::MPEG::File f(name.constData());
        if (!f.isValid()) return false;
        auto* id3 = f.ID3v2Tag(true);
        id3->setArtist(ts(tags.artist));
        id3->setTitle(ts(tags.title));
        id3->setAlbum(ts(tags.album));
        id3->setYear(unsigned(tags.year));
        return f.save();
    }
    TagLib::Ogg::XiphComment* xiph = nullptr;
    std::unique_ptr<TagLib::File> file;
    if (ext == QLatin1String("flac")) {
        auto* f = new TagLib::FLAC::File(name.constData());
        file.reset(f);
        if (!f->isValid()) return false;
        xiph = f->xiphComment(true);
        if (!tags.picture.isEmpty()) {
            auto* pic = new TagLib::FLAC::Picture;
            pic->setType(TagLib::FLAC::Picture::FrontCover);
            pic->setMimeType("image/png");
            pic->setData(bv(tags.picture));
            f->addPicture(pic);
        }
    } else if (ext == QLatin1String("ogg")) {
        auto* f = new TagLib::Ogg::Vorbis::File(name.constData());
        file.reset(f);
        if (!f->isValid()) return false;
        xiph = f->tag();
        if (!tags.picture.isEmpty()) {
            auto* pic = new TagLib::FLAC::Picture;
            pic->setType(TagLib::FLAC::Picture::FrontCover);
            pic->setMimeType("image/png");
            pic->setData(bv(tags.picture));
            xiph->addPicture(pic);
        }
    } else {
        return false;
    }
    xiph->setArtist(ts(tags.artist));
    xiph->setTitle(ts(tags.title));
    xiph->setAlbum(ts(tags.album));
    xiph->setYear(unsigned(tags.year));
    if (!tags.advisory.isEmpty()) xiph->addField("ITUNESADVISORY", ts(tags.advisory));
    return file->save();
}

QByteArray pngImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

}  // namespace tw::test
