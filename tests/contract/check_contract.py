#!/usr/bin/env python3
"""Checks HTTP exchanges recorded from the real program against an OpenAPI 3.1 description.

    check_contract.py DESCRIPTION EXCHANGES

EXCHANGES has one JSON object a line: name, method, target, request_headers, status, headers
([name, value] pairs) and body_hex. Every answer must be described: its request's path and
method (after X-HTTP-Method-Override) by an operation, or, for a request no operation takes, by
the document's x-unrouted-responses (x-preflight-responses for OPTIONS); its status by one of that operation's responses; its
headers described (but those of HTTP itself), present when required and well-formed; its content type by one of the response's media
types and its body by that media type's schema. JSON bodies are validated as JSON; a body that
is not JSON (some answers are plain text under the JSON content type) and every text body is
validated as one string.

Then faulty copies of the real answers are made (each member of each JSON object removed in
turn, an undocumented member, header or status added, an undocumented method or path) and each
must be refused: the check proves it would catch them. Exits 1 on any failure.
"""

import copy
import gzip
import json
import re
import sys
import zlib
from urllib.parse import unquote, urlsplit

import jsonschema
import yaml

METHODS = {"GET", "POST", "DELETE", "PUT", "HEAD", "OPTIONS", "PATCH", "TRACE"}
# Headers of HTTP itself, which a description does not list.
HTTP_HEADERS = {"content-type", "content-length", "connection", "keep-alive", "date"}


class Description:
    def __init__(self, document):
        self.document = document
        self.paths = []
        for template, item in document["paths"].items():
            pattern = ""
            for literal, name in re.findall(r"([^{]*)(?:\{([^}]*)\})?", template):
                pattern += re.escape(literal)
                if name:
                    pattern += "[^/]*"
            self.paths.append((re.compile(pattern, re.IGNORECASE), template, item))

    def resolve(self, node):
        while isinstance(node, dict) and "$ref" in node:
            target = self.document
            for part in node["$ref"].lstrip("#/").split("/"):
                target = target[part.replace("~1", "/").replace("~0", "~")]
            node = target
        return node

    def validate(self, instance, schema):
        # The document is the root, so that "#/components/..." references resolve; its own
        # members are no schema keywords and are ignored.
        root = dict(self.document)
        root.update(schema)
        validator = jsonschema.Draft202012Validator(root)
        return [error.message for error in validator.iter_errors(instance)]

    def responses_for(self, exchange):
        """The responses the request may get and a name for where they are described."""
        method = exchange["method"].upper()
        path = unquote(urlsplit(exchange["target"]).path)
        override = header(exchange["request_headers"], "X-HTTP-Method-Override")
        if method != "OPTIONS" and override:
            method = override.upper() if override in METHODS else None
        for pattern, template, item in self.paths:
            if pattern.fullmatch(path):
                operation = item.get(method.lower()) if method else None
                if operation is not None:
                    return operation["responses"], f"{method} {template}"
        if method == "OPTIONS":
            return self.document["x-preflight-responses"], "x-preflight-responses"
        return self.document["x-unrouted-responses"], "x-unrouted-responses"


def header(headers, name):
    for key, value in headers:
        if key.lower() == name.lower():
            return value
    return None


def decoded_body(exchange):
    body = bytes.fromhex(exchange["body_hex"])
    encoding = (header(exchange["headers"], "Content-Encoding") or "").lower()
    if encoding == "gzip":
        body = gzip.decompress(body)
    elif encoding == "deflate":
        body = zlib.decompress(body, -15)
    elif encoding:
        raise ValueError(f"unknown content encoding {encoding!r}")
    return body.decode("utf-8")


def problems(description, exchange):
    """What the description does not allow in this exchange; empty when it is all described."""
    responses, where = description.responses_for(exchange)
    status = str(exchange["status"])
    if status not in responses:
        return [f"status {status} is not described for {where}"]
    response = description.resolve(responses[status])
    found = []
    described = {name.lower() for name in (response.get("headers") or {})}
    for name, _ in exchange["headers"]:
        if name.lower() not in described and name.lower() not in HTTP_HEADERS:
            found.append(f"header {name} is not described")
    for name, rule in (response.get("headers") or {}).items():
        rule = description.resolve(rule)
        value = header(exchange["headers"], name)
        if value is None:
            if rule.get("required"):
                found.append(f"header {name} missing")
            continue
        found += [f"header {name}: {m}" for m in description.validate(value, rule["schema"])]
    try:
        text = decoded_body(exchange)
    except (ValueError, OSError, zlib.error) as error:
        return found + [f"body cannot be read: {error}"]
    content = response.get("content")
    if not content:
        if text:
            found.append("a body where the description has none")
        return found
    content_type = header(exchange["headers"], "Content-Type") or ""
    media_type = content_type.split(";")[0].strip().lower()
    media = {key.lower(): value for key, value in content.items()}.get(media_type)
    if media is None:
        return found + [f"content type {content_type!r} is not described for {where} {status}"]
    instance = text
    if media_type.endswith("json"):
        try:
            instance = json.loads(text)
        except ValueError:
            pass  # plain text under the JSON content type: validated as a string
    schema = media.get("schema", {})
    found += [f"body: {m}" for m in description.validate(instance, schema)]
    return found


def with_json_body(exchange, value):
    faulty = copy.deepcopy(exchange)
    faulty["headers"] = [h for h in faulty["headers"] if h[0].lower() != "content-encoding"]
    faulty["body_hex"] = json.dumps(value, ensure_ascii=False).encode("utf-8").hex()
    return faulty


def json_object_of(exchange):
    """The body's object (or the first object of its array) and the whole body, or None."""
    try:
        body = json.loads(decoded_body(exchange))
    except ValueError:
        return None
    if isinstance(body, dict) and body:
        return body, body
    if isinstance(body, list) and body and isinstance(body[0], dict) and body[0]:
        return body[0], body
    return None


def faulty_copies(description, exchange):
    """Copies of a real exchange that the description must refuse, with what was changed."""
    responses, _ = description.responses_for(exchange)
    for status in (418, 299, 502):
        if str(status) not in responses:
            faulty = copy.deepcopy(exchange)
            faulty["status"] = status
            yield faulty, f"status {status}"
            break
    faulty = copy.deepcopy(exchange)
    faulty["headers"].append(["Server", "Talvane"])
    yield faulty, "an undescribed header"
    found = json_object_of(exchange)
    if found:
        target, body = found
        for member in list(target):
            value = target.pop(member)
            yield with_json_body(exchange, body), f"member {member!r} removed"
            target[member] = value
        target["Extra"] = ""
        yield with_json_body(exchange, body), "member 'Extra' added"
        del target["Extra"]
    if 200 <= exchange["status"] < 300 and exchange["method"] != "OPTIONS":
        faulty = copy.deepcopy(exchange)
        faulty["target"] = "/api/naodescrita"
        yield faulty, "an undescribed path"
        faulty = copy.deepcopy(exchange)
        faulty["method"] = "PATCH"
        faulty["request_headers"] = [
            h for h in faulty["request_headers"] if h[0].lower() != "x-http-method-override"
        ]
        yield faulty, "an undescribed method"


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as file:
        description = Description(yaml.safe_load(file))
    with open(sys.argv[2], encoding="utf-8") as file:
        exchanges = [json.loads(line) for line in file if line.strip()]

    failures = 0
    covered = set()
    for exchange in exchanges:
        label = f"{exchange['name']}: {exchange['method']} {exchange['target']} -> {exchange['status']}"
        found = problems(description, exchange)
        if found:
            failures += 1
            print(f"NOT DESCRIBED {label}")
            for problem in found:
                print(f"    {problem}")
            print(f"    body: {bytes.fromhex(exchange['body_hex'])[:300]!r}")
        else:
            covered.add((description.responses_for(exchange)[1], exchange["status"]))
            print(f"described {label}: {bytes.fromhex(exchange['body_hex'])[:160]!r}")

    accepted_faults = 0
    tried = 0
    for exchange in exchanges:
        if problems(description, exchange):
            continue
        for faulty, change in faulty_copies(description, exchange):
            tried += 1
            if not problems(description, faulty):
                accepted_faults += 1
                print(f"ACCEPTED A FAULT {exchange['name']}: {change}")

    print(f"{len(exchanges) - failures} of {len(exchanges)} answers described; "
          f"{len(covered)} operation and status pairs seen; "
          f"{tried - accepted_faults} of {tried} faulty copies refused")
    return 1 if failures or accepted_faults or not exchanges else 0


if __name__ == "__main__":
    sys.exit(main())
