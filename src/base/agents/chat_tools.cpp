/*
 * Creates the process's one ChatTools on first use.
 */
#include "base/agents/chat_tools.h"

ChatTools& ChatTools::shared()
{
    static ChatTools tools;
    return tools;
}
