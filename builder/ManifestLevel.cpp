/*
 * Sets the execution level by editing the manifest as text, replacing the first trustInfo element
 * or adding one when there is none.
 */
#include "builder/ManifestLevel.h"

#include "builder/BuildError.h"

std::string WithExecutionLevel(const std::string& manifest, bool administrator) {
    const std::string level = administrator ? "requireAdministrator" : "asInvoker";
    const std::string trust =
        "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n"
        "    <security>\n"
        "      <requestedPrivileges>\n"
        "        <requestedExecutionLevel level=\"" + level + "\" uiAccess=\"false\"/>\n"
        "      </requestedPrivileges>\n"
        "    </security>\n"
        "  </trustInfo>";
    std::string out = manifest;
    const size_t start = out.find("<trustInfo");
    if (start != std::string::npos) {
        const size_t end = out.find("</trustInfo>", start);
        if (end == std::string::npos) throw EBuildError("the runtime's manifest has an unclosed trustInfo element");
        // The 12 is the length of the closing tag, so the old element goes whole, including any
        // uiAccess value it had.
        return out.replace(start, end + 12 - start, trust);
    }
    // Searching from the back finds the outermost closing tag, so the new element becomes a direct
    // child of the root.
    const size_t close = out.rfind("</assembly>");
    if (close == std::string::npos) throw EBuildError("the runtime's manifest has no closing assembly element");
    return out.insert(close, "  " + trust + "\n");
}
