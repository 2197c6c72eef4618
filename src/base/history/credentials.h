#pragma once
// Keys and tokens in a text: the fixed prefixes of Anthropic API keys ("sk-ant-") and GitHub
// personal access tokens ("ghp_"), an AWS access key id ("AKIA" and 16 capitals or digits) and
// the start of a JSON Web Token (the base64url of `{"` followed by ten or more base64url
// characters and a full stop). Case-sensitive, anywhere in the text.
#include <QString>

namespace Credentials {

bool found(const QString& text);
// `text` with each one replaced, whole, by "[removed]", so a message that must be shown or
// logged never carries one.
QString removed(const QString& text);

} // namespace Credentials
