/*
 * Replays image files from a folder as captures. Each capture lists the folder again, sorted by
 * modification time. When the newest time or the set of names differs from the list held, the list
 * is read again in name order and the counter restarts. The counter modulo the list size then
 * picks the file to load.
 */
#include "camera/dummycamerainterface.h"

#include <QDir>
#include <boost/log/trivial.hpp>

#include "imageanalysis/image_processing.h"

namespace KT7ImgProcWorkflow {

namespace {

// Sorting lets a listing by time and a listing by name compare equal when they hold the same
// names.
QStringList sortedNames(const QFileInfoList& files)
{
    QStringList names;
    names.reserve(files.size());
    for (const QFileInfo& file : files)
        names << file.fileName();
    names.sort();
    return names;
}

} // namespace

DummyCameraInterface::DummyCameraInterface()
{
    BOOST_LOG_TRIVIAL(debug) << "Using Dummy Camera Interface!";
    readDummyImages();
}

void DummyCameraInterface::setDummyImageFolder(const QString& folder)
{
    m_dummyImageFolder = folder;
}

QFileInfoList DummyCameraInterface::listImages(int sortFlags) const
{
    // Without a folder there are no images, so every capture is an empty Mat.
    if (m_dummyImageFolder.isEmpty())
        return QFileInfoList();
    // Name filters match regardless of letter case.
    static const QStringList filters {QStringLiteral("*.png"), QStringLiteral("*.tif"), QStringLiteral("*.tiff"),
                                      QStringLiteral("*.bmp")};
    return QDir(m_dummyImageFolder).entryInfoList(filters, QDir::Files, QDir::SortFlags(sortFlags));
}

void DummyCameraInterface::readDummyImages()
{
    m_dummyImages = listImages(QDir::Name);
    const QFileInfoList byTime = listImages(QDir::Time);
    if (!byTime.isEmpty())
        m_newestImageTime = byTime.first().lastModified();
}

cv::Mat DummyCameraInterface::getImageCapture(Global::Color)
{
    const QFileInfoList now = listImages(QDir::Time);
    if (now.isEmpty())
        return cv::Mat();
    if (now.first().lastModified() != m_newestImageTime || sortedNames(now) != sortedNames(m_dummyImages)) {
        readDummyImages();
        m_counter = 0;
    }
    // The folder may change between two listings: index the list in use.
    if (m_dummyImages.isEmpty())
        return cv::Mat();
    // Example: with three files and a counter of 4, the index is 4 % 3 = 1, the second name in
    // order.
    const QFileInfo& file = m_dummyImages.at(static_cast<int>(m_counter % unsigned(m_dummyImages.size())));
    ++m_counter;
    return KT7ImageProcessing::ImageProcessing::LoadRawImage(file.absoluteFilePath().toStdString());
}

cv::Mat DummyCameraInterface::getUnmodifiedImageCapture()
{
    return getImageCapture(Global::Red);
}

bool DummyCameraInterface::setIntegrationTimeByGrayValueTarget(cv::Mat& image, Global::Color, bool)
{
    image = getImageCapture(Global::Red);
    return true;
}

} // namespace KT7ImgProcWorkflow
