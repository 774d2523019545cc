#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "server/http/HttpRequest.h"
#include "server/http/HttpResponse.h"

namespace lq {

class EsclResources;
class HttpRouter;
class PrivateTempFolder;
class ScannerCatalog;
struct DocumentSettings;
struct EsclScanner;

// The small web page at "/": the shared scanners with their state, and per
// scanner a form that scans one page, or a feeder run into one PDF or text
// file, straightened and searchable when asked, and returns the file to the
// browser. Plain HTML with a little script (the state
// is read from each scanner's ScannerStatus); it works without the script and
// on a phone.
class WebPage {
public:
    WebPage(ScannerCatalog& catalog, EsclResources& resources, PrivateTempFolder& temp);

    void Register(HttpRouter& router);

    // The longest a download may take: a client that takes its bytes ever
    // so slowly must not hold a connection for as long as it likes.
    static constexpr std::chrono::minutes kLongestDownload{10};

    // The page for these scanners, with the document choices the settings
    // allow.
    static std::string Html(const std::vector<EsclScanner>& scanners, const DocumentSettings& documents);
    // A page that says what went wrong, with a way back.
    static std::string ErrorHtml(const std::string& title, const std::string& text);

private:
    void Scan(const HttpRequest& req, HttpResponse& res);

    ScannerCatalog& catalog_;
    EsclResources& resources_;
    PrivateTempFolder& temp_;
};

}  // namespace lq
