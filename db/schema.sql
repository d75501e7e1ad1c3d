/* Client records database of Talvane (Firebird 3, default character set WIN1252).
   Run through isql-fb on a freshly created database:
     create database '<server>:<path>' default character set WIN1252;
   followed by this file. */

create table clifor (
    registro integer not null,
    nome     varchar(100) character set WIN1252,
    cgc      varchar(20) character set WIN1252,
    ie       varchar(20) character set WIN1252,
    constraint pk_clifor primary key (registro)
);

create index ix_clifor_nome on clifor (nome);

/* One counter per table name for sp_get_sequence. */
create table sequence_counters (
    table_name varchar(63) character set UTF8 not null,
    last_id    bigint not null,
    constraint pk_sequence_counters primary key (table_name)
);

create exception sequence_bad_argument
    'sp_get_sequence needs a table name and a step of 1 or more';

set term ^ ;

/* Hands out the next number(s) of table_name: sequence_id is the last of the
   `step` numbers reserved for the caller.

   The counter row is changed in an autonomous transaction that commits at once,
   so a number, once handed out, is never handed out again, even when the
   caller's own transaction rolls back, and the row stays locked only for that
   short moment instead of for the whole caller's transaction.
   Callers that hit the row at the same moment wait for the one that holds it;
   under Firebird's record versions they then get an update conflict (or, for
   the first number of a new table, a duplicate key), and simply try again with
   a fresh autonomous transaction that sees the committed value. So every caller
   gets a distinct number and none fails because of the others. */
create or alter procedure sp_get_sequence (
    table_name varchar(63) character set UTF8,
    step integer)
returns (sequence_id bigint)
as
begin
    if (table_name is null or step is null or step < 1) then
        exception sequence_bad_argument;
    while (1 = 1) do
    begin
        in autonomous transaction do
        begin
            update sequence_counters
               set last_id = last_id + :step
             where table_name = :table_name
            returning last_id into :sequence_id;
            if (row_count = 0) then
                insert into sequence_counters (table_name, last_id)
                values (:table_name, :step)
                returning last_id into :sequence_id;
        end
        leave;
        when gdscode update_conflict, gdscode deadlock, gdscode lock_conflict,
             gdscode unique_key_violation do
        begin
            /* Someone else took the counter at the same time: try again. */
        end
    end
    suspend;
end^

set term ; ^

commit;
