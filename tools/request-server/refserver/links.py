"""The link page: what a file link describes (kind, size or entry count, checksum, the
folders above the item and its name), and the zep URL that finds the item on a computer
running the agent. A link's path below the service's base is
kind/number/checksum/ancestor.../name, each component percent-encoded."""

import html
import urllib.parse


def describe(components):
    """The fields of a link from its still-encoded path components, or None when the path is
    not a link. An ancestor "/" stands for the root folder, whose separators leave empty
    components behind."""
    if len(components) < 4 or components[0] not in ("p", "f"):
        return None
    kind, number, checksum = components[0], components[1], components[2]
    if not number.isdigit():
        return None
    rest = [urllib.parse.unquote(component) for component in components[3:]]
    name = rest[-1]
    ancestors = rest[:-1]
    if ancestors[:2] == ["", ""]:
        ancestors = ["/"] + ancestors[2:]
    return {
        "folder": kind == "f",
        "number": int(number),
        "checksum": urllib.parse.unquote(checksum),
        "ancestors": [ancestor for ancestor in ancestors if ancestor],
        "name": name,
        "zep": "zep://" + "/".join(components),
    }


def _size_text(count):
    units = ((1_000_000_000, "GB"), (1_000_000, "MB"), (1000, "KB"))
    for unit, label in units:
        if count >= unit:
            return f"{count / unit:.1f} {label} ({count} bytes)"
    return f"{count} bytes"


def render(components):
    """The title and the HTML body of the link page (or of its not-a-link variant), every
    field escaped."""
    link = describe(components)
    if link is None:
        body = ('<h1>Not a file link</h1><p class="muted">This address does not describe a '
                "file or folder.</p>")
        return "Not a file link", body
    escape = html.escape
    if link["folder"]:
        size_row = f"<tr><th>Items inside</th><td>{link['number']}</td></tr>"
        checksum_row = ""
    else:
        size_row = f"<tr><th>Size</th><td>{escape(_size_text(link['number']))}</td></tr>"
        checksum = link["checksum"] or "(not readable)"
        checksum_row = f"<tr><th>CRC-32</th><td><code>{escape(checksum)}</code></td></tr>"
    location = " › ".join(escape(ancestor) for ancestor in link["ancestors"])
    kind = "Folder" if link["folder"] else "File"
    zep = escape(link["zep"], quote=True)
    body = (
        f'<p class="kind">{kind}</p><h1>{escape(link["name"])}</h1>'
        f'<table class="facts">{size_row}{checksum_row}'
        f"<tr><th>Found in</th><td>{location}</td></tr></table>"
        f'<p><a class="button" href="{zep}">Open on my computer</a></p>'
        f'<p class="muted">The agent finds the best match for this {kind.lower()} on the '
        f"computer where it runs and shows it in the file manager.</p>"
        f'<p class="zep"><code>{escape(link["zep"])}</code></p>'
    )
    return escape(link["name"]) or kind, body
