/*
 * Turns a parameter-type string into one declaration per parameter, scanning once from left to
 * right and throwing at the first piece that does not fit.
 */
#include "host/core/param_types.h"

#include "host/core/host_error.h"

namespace PellixHost {

std::vector<ParamDecl> parseParamTypes(const std::string& params) {
    std::vector<ParamDecl> out;
    size_t i = 0;
    while (i < params.size()) {
        ParamDecl d;
        if (params[i] == '[') {
            size_t close = params.find(']', i);
            if (close == std::string::npos || close == i + 1)
                throw HostError("malformed parameter-type string \"" + params + "\"");
            d.name = params.substr(i + 1, close - i - 1);
            i = close + 1;
        }
        // A name with no type after it, as in "c[x]", is refused here: i is then 4, the size of
        // the string.
        if (i >= params.size() || std::string("cifsb").find(params[i]) == std::string::npos)
            throw HostError("malformed parameter-type string \"" + params + "\"");
        d.type = params[i++];
        if (i < params.size() && params[i] == '+') {
            d.variadic = true;
            ++i;
        }
        out.push_back(d);
    }
    return out;
}

}  // namespace PellixHost
