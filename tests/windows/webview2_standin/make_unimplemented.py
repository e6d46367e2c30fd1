#!/usr/bin/env python3
"""Writes, from the SDK's WebView2.h, a header of base classes for the
stand-in engine: Unimplemented<I> derives from the interface I and answers
every method of I and of the interfaces I derives from with E_NOTIMPL (after
telling the stand-in's NotImplemented which method was called), except
IUnknown's three, which the stand-in's own classes implement; InChain(iid)
says whether iid is I or one of those it derives from. The stand-in then
writes only the methods the web host calls.

    make_unimplemented.py WebView2.h OUTPUT.h INTERFACE...
"""

import re
import sys

DECLARATION = re.compile(
    r'MIDL_INTERFACE\("[0-9a-fA-F-]+"\)\s*(\w+)\s*:\s*public\s+(\w+)\s*\{\s*public:(.*?)\n    \};',
    re.S)
METHOD = re.compile(
    r'virtual\s+(?:/\*.*?\*/\s*)?HRESULT\s+STDMETHODCALLTYPE\s+(\w+)\s*\((.*?)\)\s*=\s*0\s*;', re.S)
COMMENT = re.compile(r'/\*.*?\*/', re.S)
PARAMETER = re.compile(r'^(.*?[\s*&])(\w+)$')


def read_interfaces(header_text):
    """Each interface of the header's C++ part: its base and its methods."""
    interfaces = {}
    for name, base, body in DECLARATION.findall(header_text):
        methods = []
        for method, parameters in METHOD.findall(body):
            methods.append((method, split_parameters(parameters)))
        interfaces[name] = (base, methods)
    return interfaces


def split_parameters(text):
    """(type, name) of each parameter; none for "void"."""
    text = ' '.join(COMMENT.sub(' ', text).split())
    if text in ('', 'void'):
        return []
    parameters = []
    for parameter in text.split(','):
        parameter = parameter.strip()
        match = PARAMETER.match(parameter)
        if not match:
            raise SystemExit(f'make_unimplemented: cannot read the parameter "{parameter}"')
        parameters.append((match.group(1).strip(), match.group(2)))
    return parameters


def chain(interfaces, name):
    """The interface and those it derives from, IUnknown's excluded, the
    oldest first."""
    if name not in interfaces:
        raise SystemExit(f'make_unimplemented: {name} is not in the header')
    result = []
    while name != 'IUnknown':
        result.append(name)
        name = interfaces[name][0]
        if name != 'IUnknown' and name not in interfaces:
            raise SystemExit(f'make_unimplemented: the base {name} is not in the header')
    return list(reversed(result))


def write_class(interfaces, name):
    lines = [f'template <>', f'class Unimplemented<{name}> : public {name} {{', ' public:']
    interfaces_of = chain(interfaces, name)
    tests = ' || '.join(f'iid == IID_{interface}' for interface in interfaces_of)
    lines.append(f'  static bool InChain(REFIID iid) {{ return {tests}; }}')
    for interface in interfaces_of:
        lines.append(f'  // {interface}')
        for method, parameters in interfaces[interface][1]:
            listed = ', '.join(f'{kind} /*{parameter}*/' for kind, parameter in parameters)
            lines.append(f'  HRESULT STDMETHODCALLTYPE {method}({listed}) override {{')
            lines.append(f'    return NotImplemented("{interface}::{method}");')
            lines.append('  }')
    lines.append('};')
    return '\n'.join(lines)


def main(arguments):
    if len(arguments) < 3:
        raise SystemExit(__doc__)
    header, output, wanted = arguments[0], arguments[1], arguments[2:]
    with open(header, encoding='utf-8', errors='replace') as source:
        interfaces = read_interfaces(source.read())
    parts = [
        '// Written at build time by make_unimplemented.py from WebView2.h: every',
        '// method answers E_NOTIMPL. Not to be edited.',
        '#pragma once',
        '',
        '#include <WebView2.h>',
        '',
        'namespace tavrin::standin {',
        '',
        '// Notes the call and answers E_NOTIMPL.',
        'HRESULT NotImplemented(const char* method);',
        '',
        'template <class Interface>',
        'class Unimplemented;',
        '',
    ]
    for name in wanted:
        parts.append(write_class(interfaces, name))
        parts.append('')
    parts.append('}  // namespace tavrin::standin')
    with open(output, 'w', encoding='utf-8') as target:
        target.write('\n'.join(parts) + '\n')


if __name__ == '__main__':
    main(sys.argv[1:])
