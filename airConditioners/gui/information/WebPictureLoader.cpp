#include "WebPictureLoader.h"

#include "shell/PictureLoader.h"

#include "network/PageDownload.h"
#include "util/GlobalQueue.h"
#include "util/MainQueue.h"

#include <memory>

void WebPictureLoader::load(const QUrl& address, std::function<void(const QImage&)> done)
{
    // The download refuses every address that is not http or https.
    GlobalQueue::async([text = address.toString(QUrl::FullyEncoded).toStdString(), done = std::move(done)] {
        const auto page = PageDownload::get(text);
        auto picture = std::make_shared<QImage>();
        if (page.ok()) {
            const auto decoded = PictureLoader::decode(QByteArray::fromStdString(page.body), WebPictureLoader::kShownSide);
            if (decoded.ok())
                *picture = decoded.image;
        }
        MainQueue::async([done, picture] { done(*picture); });
    });
}
