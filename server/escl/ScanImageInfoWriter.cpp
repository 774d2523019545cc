/*
 * Builds the ScanImageInfo XML answer for a job from its URI, UUID and, when known, its page size.
 */
#include "server/escl/ScanImageInfoWriter.h"

#include "server/escl/EsclXml.h"

namespace lq {

std::string ScanImageInfoWriter::Write(const Info& info)
{
    pugi::xml_document document;
    pugi::xml_node root = EsclXml::Begin(document, "scan:ScanImageInfo");
    EsclXml::Add(root, "pwg:JobUri", info.uri);
    EsclXml::Add(root, "pwg:JobUuid", info.uuid);
    // The size elements are left out entirely unless both dimensions are known.
    if (info.width > 0 && info.height > 0) {
        EsclXml::Add(root, "scan:ActualWidth", info.width);
        EsclXml::Add(root, "scan:ActualHeight", info.height);
        EsclXml::Add(root, "scan:ActualBytesPerLine", info.bytesPerLine);
    }
    return EsclXml::Text(document);
}

}  // namespace lq
