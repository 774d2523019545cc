#pragma once

#include <string>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace lq {

class EsclResources;
class PrivateTempFolder;
class ScannerCatalog;
struct EsclScanner;

// The small web page at "/": the shared scanners with their state, and per
// scanner a form that scans one page, or a feeder run into one PDF, and
// returns the file to the browser. Plain HTML with a little script (the state
// is read from each scanner's ScannerStatus); it works without the script and
// on a phone.
class WebPage {
public:
    WebPage(ScannerCatalog& catalog, EsclResources& resources, PrivateTempFolder& temp);

    void Register(httplib::Server& server);

    // The page for these scanners.
    static std::string Html(const std::vector<EsclScanner>& scanners);
    // A page that says what went wrong, with a way back.
    static std::string ErrorHtml(const std::string& title, const std::string& text);

private:
    void Scan(const httplib::Request& req, httplib::Response& res);

    ScannerCatalog& catalog_;
    EsclResources& resources_;
    PrivateTempFolder& temp_;
};

}  // namespace lq
