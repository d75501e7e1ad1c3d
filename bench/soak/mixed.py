"""Mixed requests against the program for bench/soak: keep-alive clients, each on its own
connection, share out the requests; every 10 requests are 4 welcome pages, 3 reads of one client,
1 new client and 2 updates. (The whole list is left out: it grows with every new client, and so
would the memory its answer takes, which says nothing about leaks.) Prints requests/s and the failures.
Usage: mixed.py <port> <requests> <clients> <rows> <tag>"""
import http.client
import json
import sys
import threading
import time

PORT, TOTAL, CLIENTS, ROWS, TAG = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
HEADERS = {"Authorization": "Basic dXNlcjo4NTI=", "Content-Type": "application/json"}
failures = []
lock = threading.Lock()


def client(number, count):
    connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=60)
    for i in range(count):
        step = i % 10
        if step < 4:
            method, target, body = "GET", "/api/", None
        elif step < 7:
            method, target, body = "GET", "/api/clientes/%d" % (1 + (i * 7 + number) % ROWS), None
        elif step == 7:
            method, target = "POST", "/api/clientes"
            body = json.dumps({"Nome": "Soak %s %d %d" % (TAG, number, i), "Cgc": "1", "Ie": "2"})
        else:
            method, target = "PUT", "/api/clientes"
            # Each client updates rows of its own: two updates of one row at once conflict.
            row = 1 + (number * (ROWS // CLIENTS) + i // 10) % (ROWS // CLIENTS) + number * (ROWS // CLIENTS)
            body = json.dumps({"Registro": str(row), "Nome": "Atualizado %d" % i,
                               "Cgc": "3", "Ie": "4"})
        try:
            connection.request(method, target, body=body, headers=HEADERS)
            response = connection.getresponse()
            data = response.read()
            if response.status != 200 or b"ERRO" in data[:5] or b"Erro ao" in data:
                raise RuntimeError("%s %s: %d %r" % (method, target, response.status, data[:120]))
        except Exception as error:  # noqa: BLE001 - every failure is counted and shown
            with lock:
                failures.append(str(error))
            connection.close()
            connection = http.client.HTTPConnection("127.0.0.1", PORT, timeout=60)
    connection.close()


start = time.monotonic()
threads = [threading.Thread(target=client, args=(n, TOTAL // CLIENTS + (1 if n < TOTAL % CLIENTS else 0)))
           for n in range(CLIENTS)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
elapsed = time.monotonic() - start
print("%d mixed requests in %.1f s: %.0f requests/s, %d failed" % (TOTAL, elapsed, TOTAL / elapsed, len(failures)))
for failure in failures[:5]:
    print("  " + failure)
sys.exit(1 if failures else 0)
